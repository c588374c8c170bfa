// The catalogue over a generated 5,000-object, 500-material, 200-category set: its load
// against bare readCSV of the same three files (what the records and the category counts
// add), and the search of "a" from the root against a search over titles folded beforehand
// (what folding on every search costs; it must stay well inside one 16 ms frame).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Core/Catalogue/DatabaseManager.h"
#include "Platform/StringUtils.h"
#include "Utilities/Csv.h"
#include "support/CatalogueFixture.h"

namespace {

// Writes the three tables on construction. dir comes first because the constructor body asks it
// for file paths.
struct Set {
    dmvtest::ScratchDir dir;
    int objects, materials, categories;

    Set()
    {
        // Only the presence of the variable counts: even an empty value selects the small set.
        const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
        objects = smoke ? 500 : 5000;
        materials = smoke ? 50 : 500;
        categories = smoke ? 20 : 200;
        const char* words[] = {"Table", "Chaise", "Canapé", "Lit", "Lampe", "Étagère", "Fenêtre", "Porte", "Évier", "Douche"};
        // The category tree is at most two levels deep below the root: cat45 hangs under cat5, as
        // 45 % 20 is 5. With 20 categories they are all top ones.
        std::vector<std::vector<std::string>> rows;
        // Twenty top categories under the root, the rest spread below them.
        for (int c = 0; c < categories; ++c)
            rows.push_back(dmvtest::categoryRow("cat" + std::to_string(c), c < 20 ? "root" : "cat" + std::to_string(c % 20),
                                                c, "Catégorie " + std::to_string(c)));
        dmvtest::writeTable(dir.file("categories.csv"), 20, rows);
        // The same vector serves all three tables; without this the next file would start with the
        // rows of the previous one.
        rows.clear();
        // Object 17 of the full set becomes obj17 in cat17, titled "Porte 17". Objects with a
        // number divisible by 3 get the second text in column 17, the others the first.
        for (int o = 0; o < objects; ++o)
            rows.push_back(dmvtest::objectRow("obj" + std::to_string(o), "cat" + std::to_string(o % categories), o % 97,
                                              std::string(words[o % 10]) + " " + std::to_string(o),
                                              {{17, o % 3 ? "Domovia" : "Atelier Nord"}}));
        dmvtest::writeTable(dir.file("objects.csv"), 38, rows);
        rows.clear();
        for (int m = 0; m < materials; ++m)
            rows.push_back(dmvtest::materialRow("mat_" + std::to_string(m), "cat" + std::to_string(m % categories), m));
        dmvtest::writeTable(dir.file("materials.csv"), 5, rows);
    }
};

// Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
// loops, so generating the files is not measured.
Set& set()
{
    static Set s;
    return s;
}

// The catalogue is built and destroyed inside the loop, so each pass loads into an empty one and
// its teardown is timed too.
void BM_CatalogueLoad(benchmark::State& state)
{
    Set& s = set();
    for (auto _ : state) {
        core::DatabaseManager catalogue;
        catalogue.load(s.dir.path(), "fr");
        benchmark::DoNotOptimize(catalogue.getObjects().data());
    }
    state.counters["objects"] = s.objects;
}

// Fresh tables on each pass, so no pass reuses the memory of the one before.
void BM_BareReadCSV(benchmark::State& state)
{
    Set& s = set();
    for (auto _ : state) {
        utilities::CsvTable a, b, c;
        utilities::readCSV(s.dir.file("materials.csv"), a);
        utilities::readCSV(s.dir.file("objects.csv"), b);
        utilities::readCSV(s.dir.file("categories.csv"), c);
        benchmark::DoNotOptimize(b.data());
    }
}

// Loading stays outside the loop; only the search is timed. The counter reports the hits of the
// last pass.
void BM_SearchFromRoot(benchmark::State& state)
{
    Set& s = set();
    core::DatabaseManager catalogue;
    catalogue.load(s.dir.path(), "en");
    std::size_t found = 0;
    for (auto _ : state) {
        found = catalogue.getObjectsBySearch("a", "root").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

// A flat scan over all objects that ignores categories. Titles and brands are folded before the
// timing starts, leaving only the one-letter needle to fold on each pass.
void BM_SearchPrefoldedTitles(benchmark::State& state)
{
    Set& s = set();
    core::DatabaseManager catalogue;
    catalogue.load(s.dir.path(), "en");
    std::vector<std::pair<std::string, std::string>> folded;
    for (const auto* object : catalogue.getObjects())
        folded.emplace_back(utilities::foldedLower(object->getTitle()), utilities::foldedLower(object->getBrand()));
    std::size_t found = 0;
    for (auto _ : state) {
        const std::string needle = utilities::foldedLower("a");
        // Hits are collected as indices, so this side also pays for building a result list and not
        // just for counting.
        std::vector<std::size_t> hits;
        for (std::size_t i = 0; i < folded.size(); ++i)
            if (folded[i].first.find(needle) != std::string::npos || folded[i].second.find(needle) != std::string::npos)
                hits.push_back(i);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(BM_CatalogueLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadCSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFromRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPrefoldedTitles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
