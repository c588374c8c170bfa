// The GUI layer's cost per event: 10,000 mouse moves through the layer to the full-view
// component of a 200-component tree, against building the same event and calling that
// component's handler directly.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

bool smoke() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

int moveCount() { return smoke() ? 500 : 10000; }

constexpr int kComponents = 200;
constexpr int kWidth = 1600, kHeight = 900;

class Target : public GUIComponent {
public:
    std::int64_t sum = 0;
    // Adding into sum gives the handler a result that both benchmarks read back, so its work
    // cannot be dropped. The sum is never reset between iterations, hence the 64 bits.
    void onMouseHover(GUIMouseEvent& e) override { sum += e.localPixel.x + e.localPixel.y; }
};

// root -> full-view target -> 198 more components, three children each, breadth first.
struct Stage {
    Stage()
    {
        viewport.setSize(kWidth, kHeight);
        layer.reset(new GUILayer());
        layer->setViewport(&viewport);
        target = new Target();
        for (int edge = 0; edge < 4; ++edge)
            target->setEdgeFixed(edge, false);
        target->setPixelSize(kWidth, kHeight);
        layer->getRoot()->addChild(target);
        std::vector<GUIComponent*> parents{target};
        // The root and the target count towards the 200, so the loop makes 198 more.
        int made = 2; // root and target
        // The list of parents grows while it is being read: each pass gives parents[next] three
        // children and queues them behind the others. 66 passes make the 198 components, and next
        // cannot overtake the list because a pass adds more entries than it uses up.
        for (std::size_t next = 0; made < kComponents; ++next) {
            for (int k = 0; k < 3 && made < kComponents; ++k, ++made) {
                auto* c = new GUIComponent();
                c->setSize({0.3f, 0.3f});
                c->setPosition({0.1f * float(k), -0.1f * float(k)});
                parents[next]->addChild(c);
                parents.push_back(c);
            }
        }
    }
    ~Stage() { layer.reset(); }

    // Declared above the layer, which is given its address, so that the viewport is destroyed
    // after it.
    Viewport viewport;
    std::unique_ptr<GUILayer> layer;
    Target* target = nullptr;
};

void BM_LayerDispatch(benchmark::State& state)
{
    Stage stage;
    const int moves = moveCount();
    for (auto _ : state) {
        // Each move lands on a new pixel: x advances by 1 and wraps at 1600, y advances by 7 and
        // wraps at 900, so i = 130 gives (130, 10). BM_DirectHandler must use the same sequence
        // for the two times to be comparable.
        for (int i = 0; i < moves; ++i)
            stage.layer->mouseMove(0, 0, 0, i % kWidth, (i * 7) % kHeight);
        benchmark::DoNotOptimize(stage.target->sum);
    }
    state.SetItemsProcessed(state.iterations() * moves);
}

void BM_DirectHandler(benchmark::State& state)
{
    Stage stage;
    const int moves = moveCount();
    for (auto _ : state) {
        for (int i = 0; i < moves; ++i) {
            // The event, with its positionsAt() call, is built inside the timed loop, so the gap
            // to BM_LayerDispatch is what the layer adds beyond that.
            GUIMouseEvent e(MouseMove, 0, stage.layer->positionsAt(i % kWidth, (i * 7) % kHeight), 0, 0);
            stage.target->onMouseHover(e);
        }
        benchmark::DoNotOptimize(stage.target->sum);
    }
    state.SetItemsProcessed(state.iterations() * moves);
}

} // namespace

BENCHMARK(BM_LayerDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectHandler)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
