// dmv-furniture: turns furniture libraries (zips of OBJ models with their properties) into
// catalogue objects at build time. Each model is converted into a folder of the cache (the
// build tree) once, and again only when its entries, its properties or this converter change;
// the conversions run in parallel. The cached files are then linked into the resources
// folder, and the cache gets "objects.csv" (the catalogue rows, for dmv-catalogue) and
// "credits.txt" (each library and each model's creator, for the licences page).
//
//   dmv-furniture --cache <folder> --resources <folder> [--jobs <n>] <library.sh3f>...
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Convert.h"
#include "Library.h"
#include "Utilities/Csv.h"

namespace {

// Raise when a change of this tool changes what it writes: every model is converted again.
constexpr int kConverterVersion = 6;

struct Job {
    const furniture::Library* library = nullptr;
    const furniture::Piece* piece = nullptr;
    furniture::Target target;
    std::string key;
    bool converted = false;
    bool failed = false;
    std::string error;
    std::vector<std::string> files;
};

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

bool writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty())
            out.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

std::string keyOf(const furniture::Library& library, const furniture::Piece& piece, const furniture::Target& target)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const std::string head = std::to_string(kConverterVersion) + "\n" + target.id + "\n" + target.category + "\n" +
        std::to_string(target.constraint) + "\n" + piece.description;
    hash.addData(head.data(), static_cast<int>(head.size()));
    for (const furniture::Entry* e : library.modelEntries(piece)) {
        const std::string line = e->name + " " + std::to_string(e->crc) + " " + std::to_string(e->size) + "\n";
        hash.addData(line.data(), static_cast<int>(line.size()));
    }
    return hash.result().toHex().toStdString();
}

// Hard links (copies where links fail) `from` at `to`, unless `to` is that file already.
bool publish(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (QFileInfo(from).size() == QFileInfo(to).size() && QFileInfo(to).exists()) {
        struct stat sa {}, sb {};
        if (::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_ino == sb.st_ino &&
            sa.st_dev == sb.st_dev)
            return true;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    // Through a name of this process's own and a rename, so that another build linking the
    // same resources at once never sees a missing file.
    const QString staged = to + ".part-" + QString::number(::getpid());
    const QByteArray c = QFile::encodeName(staged);
    QFile::remove(staged);
    if (::link(a.constData(), c.constData()) != 0 && !QFile::copy(from, staged))
        return false;
    if (::rename(c.constData(), b.constData()) != 0) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

void convert(Job& job, const std::string& cache)
{
    const QString folder = q(cache + "/" + job.target.id);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::vector<std::string> names;
    for (const furniture::Entry* e : job.library->modelEntries(*job.piece))
        names.push_back(e->name);
    std::map<std::string, std::string> files;
    std::string error;
    const bool ok = furniture::readEntries(job.library->path, names, files, error) &&
        furniture::convertPiece(*job.piece, job.target, files, (folder + "/res").toStdString(), job.files, error);
    job.converted = true;
    if (!ok) {
        job.failed = true;
        job.error = error;
        job.files.clear();
        QDir(folder + "/res").removeRecursively();
        writeText(folder + "/failed", error + "\n");
    } else {
        std::string list;
        for (const std::string& f : job.files)
            list += f + "\n";
        writeText(folder + "/files.txt", list);
    }
    // Last: the stamp says the folder is complete.
    writeText(folder + "/stamp", job.key + "\n");
}

// A cached conversion of the same inputs, complete: its files (or its failure) are taken.
bool reuse(Job& job, const std::string& cache)
{
    const QString folder = q(cache + "/" + job.target.id);
    if (readText(folder + "/stamp") != job.key + "\n")
        return false;
    if (QFileInfo::exists(folder + "/failed")) {
        job.failed = true;
        job.error = lines(readText(folder + "/failed")).empty() ? std::string("failed")
                                                                 : lines(readText(folder + "/failed"))[0];
        return true;
    }
    job.files = lines(readText(folder + "/files.txt"));
    for (const std::string& f : job.files)
        if (!QFileInfo::exists(folder + "/res/" + q(f)))
            return false;
    return !job.files.empty();
}

std::vector<std::string> row(const Job& job, int order)
{
    std::vector<std::string> r(38);
    r[0] = job.target.id;
    r[1] = std::to_string(job.target.constraint);
    r[2] = job.target.category;
    r[3] = job.piece->creator;
    r[4] = job.library->licence;
    r[5] = job.library->name;
    r[12] = std::to_string(order);
    for (std::size_t n : {13u, 14u, 15u, 16u, 21u})
        r[n] = "0";
    const std::string en = job.piece->name.empty() ? job.piece->sourceId : job.piece->name;
    for (std::size_t n = 22; n < 38; ++n)
        r[n] = en;
    r[23] = job.piece->nameFr.empty() ? en : job.piece->nameFr;
    return r;
}

std::string credits(const std::vector<furniture::Library>& libraries, const std::vector<Job>& jobs)
{
    std::string text = "Furniture models\n"
                       "  Package: sweethome3d-furniture (free furniture libraries, converted into this\n"
                       "  catalogue's models and pictures when Domovia is built)\n";
    for (const furniture::Library& library : libraries) {
        std::vector<const Job*> used;
        for (const Job& job : jobs)
            if (job.library == &library && !job.failed)
                used.push_back(&job);
        if (used.empty())
            continue;
        text += "\n" + library.name + " (" + std::to_string(used.size()) + " models)\n";
        text += "  Licence: " + library.licence + "\n";
        text += library.attribution() ? "  Models and their creators:\n" : "  Models and their creators (no attribution required):\n";
        for (const Job* job : used)
            text += "    " + (job->piece->name.empty() ? job->piece->sourceId : job->piece->name) + ": " +
                (job->piece->creator.empty() ? library.name : job->piece->creator) + "\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string cache, resources;
    int jobsWanted = std::max(1, QThread::idealThreadCount());
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (a == "--resources" && i + 1 < argc)
            resources = argv[++i];
        else if (a == "--jobs" && i + 1 < argc)
            jobsWanted = std::max(1, std::atoi(argv[++i]));
        else
            paths.push_back(a);
    }
    if (cache.empty() || resources.empty()) {
        std::fprintf(stderr, "usage: dmv-furniture --cache <folder> --resources <folder> [--jobs <n>] <library.sh3f>...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    QDir().mkpath(q(cache));

    std::vector<furniture::Library> libraries(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string error;
        if (!furniture::readLibrary(paths[i], libraries[i], error)) {
            std::fprintf(stderr, "dmv-furniture: %s skipped: %s\n", paths[i].c_str(), error.c_str());
            libraries[i] = furniture::Library();
        }
    }

    std::map<std::string, int> leftOut;
    std::vector<Job> jobs;
    for (const furniture::Planned& planned : furniture::plan(libraries, leftOut)) {
        Job job;
        job.library = planned.library;
        job.piece = planned.piece;
        job.target = planned.target;
        job.key = keyOf(*job.library, *job.piece, job.target);
        jobs.push_back(std::move(job));
    }

    std::vector<Job*> work;
    for (Job& job : jobs)
        if (!reuse(job, cache))
            work.push_back(&job);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::min<int>(jobsWanted, static_cast<int>(work.size())); ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < work.size(); i = next++)
                convert(*work[i], cache);
        });
    for (std::thread& t : threads)
        t.join();

    // Link what converted into the resources; take back what an earlier run linked and no
    // model writes any more.
    std::set<std::string> published;
    bool ok = true;
    int failures = 0;
    for (const Job& job : jobs) {
        if (job.failed) {
            ++failures;
            std::fprintf(stderr, "dmv-furniture: %s: \"%s\" (%s) skipped: %s\n", job.library->stem.c_str(),
                         job.piece->name.c_str(), job.piece->model.c_str(), job.error.c_str());
            continue;
        }
        for (const std::string& f : job.files) {
            ok = publish(q(cache + "/" + job.target.id + "/res/" + f), q(resources + "/" + f)) && ok;
            published.insert(f);
        }
    }
    const QString manifest = q(cache + "/published.txt");
    for (const std::string& old : lines(readText(manifest)))
        if (!published.count(old)) {
            QFile::remove(q(resources + "/" + old));
            // A model's own texture folder goes with its last file.
            QDir().rmdir(QFileInfo(q(resources + "/" + old)).absolutePath());
        }
    std::string list;
    for (const std::string& f : published)
        list += f + "\n";
    ok = writeText(manifest, list) && ok;

    // Listed by name in each category, as a user looks for them.
    std::vector<const Job*> listed;
    for (const Job& job : jobs)
        if (!job.failed)
            listed.push_back(&job);
    auto title = [](const Job* job) { return QString::fromStdString(job->piece->name).toCaseFolded(); };
    std::stable_sort(listed.begin(), listed.end(), [&](const Job* a, const Job* b) { return title(a) < title(b); });
    utilities::CsvTable table;
    int order = 100;
    std::map<std::string, int> perCategory;
    for (const Job* job : listed) {
        table.push_back(row(*job, order++));
        ++perCategory[job->target.category];
    }
    // The rows have no header: dmv-catalogue adds them to its own table.
    ok = utilities::writeCSV(table, cache + "/objects.csv") && ok;
    ok = writeText(q(cache + "/credits.txt"), credits(libraries, jobs)) && ok;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string categories;
    for (const auto& [category, count] : perCategory)
        categories += " " + category + " " + std::to_string(count);
    std::printf("dmv-furniture: %zu objects from %zu libraries (%zu converted now, %.1f s), %d damaged models "
                "skipped;%s\n",
                table.size(), libraries.size(), work.size(), seconds, failures, categories.c_str());
    for (const auto& [why, count] : leftOut)
        std::printf("dmv-furniture: left out %d: %s\n", count, why.c_str());
    if (!ok)
        std::fprintf(stderr, "dmv-furniture: could not write everything under %s\n", resources.c_str());
    return ok ? 0 : 1;
}
