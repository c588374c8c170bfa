/*
 * Tests Logger through the files it leaves under a scratch folder, with a fixed clock so that file
 * names and entry lines can be compared literally. Most tests put the Logger into an inner block,
 * because its destructor writes out what is buffered and removes the crash lock, and read the
 * files only after that block. Start-up is tested by preparing locks and old logs first, since the
 * constructor detects crashes, renames logs and trims them. EchoCapture catches what goes to Qt's
 * message output, and LogCapture sees entries whether or not a Logger exists. The final tests
 * cover the DMV_CHECK and DMV_ASSERT macros.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/TestSupport.h"

namespace {

// tm counts years from 1900 and months from zero, so this is 5 May 2017, 12:59:07. That gives
// "2017-05-05" in file names and "2017/05/05 12:59:07" in entries.
std::tm fixedTime()
{
    std::tm t{};
    t.tm_year = 2017 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 5;
    t.tm_hour = 12;
    t.tm_min = 59;
    t.tm_sec = 7;
    return t;
}

// Places all files below the given folder and replaces the clock; the other options keep their
// defaults, which the tests rely on for levels and size limits.
Logger::Options optionsIn(const std::string& temp)
{
    Logger::Options options;
    options.tempPath = temp;
    options.clock = fixedTime;
    return options;
}

// A missing file reads as "", so a test that cares about the difference also calls fileExists.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool fileExists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// Collects what the logger echoes to Qt's message output (and keeps the test output quiet).
class EchoCapture {
public:
    // Clears what an earlier test collected before the handler is installed; the list is static
    // and outlives each object.
    EchoCapture() { s_messages.clear(); m_previous = qInstallMessageHandler(&EchoCapture::handle); }
    ~EchoCapture() { qInstallMessageHandler(m_previous); }
    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_messages;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Qt may call the handler from whichever thread logs, so access to the list is locked here
        // and in messages().
        std::lock_guard<std::mutex> lock(s_mutex);
        s_messages.push_back(message.toStdString());
    }
    // Qt takes a plain function pointer as its handler, which can't carry an object; the collected
    // state therefore has to be static.
    static std::mutex s_mutex;
    static std::vector<std::string> s_messages;
    QtMessageHandler m_previous;
};
std::mutex EchoCapture::s_mutex;
std::vector<std::string> EchoCapture::s_messages;

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch folder
// and an empty list of echoed messages.
class LoggerTest : public ::testing::Test {
protected:
    // The folder that holds .crash_lock; the daily logs go into logs below it.
    std::string base() const { return scratch.path() + "/Domovia_Allterran"; }
    std::string logs() const { return base() + "/logs/"; }
    void makeLogs() const { ASSERT_EQ(system(("mkdir -p '" + logs() + "'").c_str()), 0); }

    dmvtest::ScratchDir scratch;
    EchoCapture echo;
};

TEST_F(LoggerTest, WritesTheDocumentedLineAndNumbersEveryEntry)
{
    std::string path;
    {
        Logger logger("Allterran", optionsIn(scratch.path()));
        path = logger.logFilePath();
        EXPECT_EQ(path, logs() + "2017-05-05.txt");
        logger.print(Logger::DEBUG, "a.cpp", 1, "hidden");
        logger.print(Logger::DEBUG, "a.cpp", 2, "hidden");
        logger.print(Logger::INFO, "a.cpp", 3, "shown");
        // Nine hidden entries take the numbers 3 to 11. Numbers are given out before the level is
        // checked, so the two lines in the file carry 2 and 12.
        for (int i = 3; i < 12; ++i)
            logger.print(Logger::TRACE, "a.cpp", i, "hidden %d", i);
        logger.print(Logger::INFO, "Source/Core/Application", 188, "Version %s-%s", "4.1.1", "237");
    }
    EXPECT_EQ(readAll(path), "2017/05/05 12:59:07 - 2 - INFO - file:///a.cpp:3: shown\n"
                             "2017/05/05 12:59:07 - 12 - INFO - file:///Source/Core/Application:188: "
                             "Version 4.1.1-237\n");
}

TEST_F(LoggerTest, EntryForms)
{
    struct Case {
        int level;
        const char* file;
        std::string text;
        std::string line;
    };
    // Each case has its own Logger, so the entry number is always 0.
    const std::string prefix = "2017/05/05 12:59:07 - 0 - ";
    // A line break is added only where the text doesn't end in one. DUMP writes the bare text,
    // backslashes in the file name turn into slashes, and a name that already starts with a slash
    // ends up with four after "file:".
    const std::vector<Case> cases = {
        {Logger::INFO, "f.cpp", "ends\n", prefix + "INFO - file:///f.cpp:7: ends\n"},
        {Logger::INFO, "f.cpp", "", prefix + "INFO - file:///f.cpp:7: \n"},
        {Logger::DUMP, "f.cpp", "raw text", "raw text\n"},
        {Logger::DUMP, "f.cpp", "raw\n", "raw\n"},
        {Logger::INFO, "/src/main", "x", prefix + "INFO - file:////src/main:7: x\n"},
        {Logger::WARNING, "C:\\dir\\a.cpp", "x", prefix + "WARNING - file:///C:/dir/a.cpp:7: x\n"},
        {Logger::ERROR, "f.cpp", "one\ntwo", prefix + "ERROR - file:///f.cpp:7: one\ntwo\n"},
        {Logger::ASSERT, "f.cpp", "%s%n", prefix + "ASSERT - file:///f.cpp:7: %s%n\n"},
    };
    for (const Case& c : cases) {
        dmvtest::ScratchDir dir;
        std::string path;
        {
            Logger logger("Allterran", optionsIn(dir.path()));
            path = logger.logFilePath();
            // write takes finished text, so "%s%n" has to appear in the file literally and must
            // not be read as a format.
            logger.write(c.level, c.file, 7, c.text);
        }
        EXPECT_EQ(readAll(path), c.line) << c.text;
    }
}

TEST_F(LoggerTest, EchoSendsEachNonEmptyLineAlone)
{
    Logger logger("Allterran", optionsIn(scratch.path()));
    logger.print(Logger::INFO, "f.cpp", 3, "one\n\ntwo\n");
    logger.print(Logger::DEBUG, "f.cpp", 4, "quiet");
    logger.print(Logger::DUMP, "f.cpp", 5, "raw");
    // The first line carries position, number and level; the following lines of the same entry
    // come alone, and the empty one is dropped. DEBUG isn't echoed, and DUMP has no prefix.
    EXPECT_EQ(echo.messages(), (std::vector<std::string>{"file:///f.cpp:3: 0 - INFO - one", "two", "raw"}));
}

TEST_F(LoggerTest, NullFormatMakesNoEntry)
{
    std::string path;
    {
        Logger logger("Allterran", optionsIn(scratch.path()));
        path = logger.logFilePath();
        const char* none = nullptr;
        logger.print(Logger::INFO, "f.cpp", 1, none);
        Logger::log(Logger::INFO, "f.cpp", 1, none);
        logger.print(Logger::INFO, "f.cpp", 2, "first");
    }
    // The real entry has number 0, so the two calls with a null format didn't use up a number
    // either.
    EXPECT_EQ(readAll(path), "2017/05/05 12:59:07 - 0 - INFO - file:///f.cpp:2: first\n");
}

TEST_F(LoggerTest, MacrosReachTheInstanceAndObservers)
{
    dmvtest::LogCapture capture;
    std::string path;
    {
        Logger logger("Allterran", optionsIn(scratch.path()));
        // The constructor registers the object as the instance that the macros write to, and the
        // destructor clears it again.
        EXPECT_EQ(Logger::instance(), &logger);
        path = logger.logFilePath();
        LOG_WARNING("careful %d", 3);
        LOG_DEBUG("below");
    }
    EXPECT_EQ(Logger::instance(), nullptr);
    EXPECT_TRUE(capture.contains(Logger::WARNING, "careful 3"));
    // Observers also receive the DEBUG entry, whatever the level that the file accepts.
    EXPECT_EQ(capture.count(Logger::DEBUG), 1);
    EXPECT_NE(readAll(path).find(" - 0 - WARNING - file:///"), std::string::npos);
}

TEST_F(LoggerTest, CrashLockHoldsTheDateWhileRunning)
{
    const std::string lock = base() + "/.crash_lock";
    {
        Logger logger("Allterran", optionsIn(scratch.path()));
        EXPECT_FALSE(logger.crashed());
        EXPECT_TRUE(logger.crashDetection());
        EXPECT_EQ(readAll(lock), "2017-05-05");
        struct stat info;
        ASSERT_EQ(stat(base().c_str(), &info), 0);
        // The mask 077 selects the rights of group and others, none of which may be set on the
        // folder.
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
    // A normal end removes the lock; only an unclean one leaves it for the next start to find.
    EXPECT_FALSE(fileExists(lock));
}

TEST_F(LoggerTest, LeftLockTurnsThatDaysLogIntoACrashLog)
{
    // previous date in the lock, logs already there, and what must be found afterwards
    struct Case {
        std::string lockDate;
        std::vector<std::pair<std::string, std::string>> before;
        std::vector<std::pair<std::string, std::string>> after;
        std::vector<std::string> gone;
    };
    const std::vector<Case> cases = {
        {"2017-05-04", {{"2017-05-04.txt", "old run\n"}}, {{"2017-05-04.crash", "old run\n"}}, {"2017-05-04.txt"}},
        // crashed earlier today: today's log moves away and a new, empty one starts
        {"2017-05-05", {{"2017-05-05.txt", "morning\n"}}, {{"2017-05-05.crash", "morning\n"}, {"2017-05-05.txt", ""}}, {}},
        // a second unclean end that day keeps both crash logs
        {"2017-05-04",
         {{"2017-05-04.txt", "second\n"}, {"2017-05-04.crash", "first\n"}},
         {{"2017-05-04.crash", "first\n"}, {"2017-05-04_2.crash", "second\n"}},
         {"2017-05-04.txt"}},
        {"2017-05-04",
         {{"2017-05-04.txt", "third\n"}, {"2017-05-04.crash", "first\n"}, {"2017-05-04_2.crash", "second\n"}},
         {{"2017-05-04.crash", "first\n"}, {"2017-05-04_2.crash", "second\n"}, {"2017-05-04_3.crash", "third\n"}},
         {"2017-05-04.txt"}},
        // the log of that date was trimmed away: nothing to move, still a crash
        {"2017-05-01", {}, {}, {"2017-05-01.crash"}},
        // a lock that does not hold a date names no file
        {"../../victim", {}, {}, {}},
    };
    for (const Case& c : cases) {
        dmvtest::ScratchDir dir;
        const std::string logsDir = dir.path() + "/Domovia_Allterran/logs/";
        ASSERT_EQ(system(("mkdir -p '" + logsDir + "'").c_str()), 0);
        // The lock file exists but no process holds a lock on it, which is the state a crashed run
        // leaves behind.
        writeAll(dir.path() + "/Domovia_Allterran/.crash_lock", c.lockDate);
        // From the logs folder, "../../victim" with ".txt" added leads to this file. It must still
        // be in place at the end.
        writeAll(dir.path() + "/victim.txt", "keep");
        for (const auto& file : c.before)
            writeAll(logsDir + file.first, file.second);
        {
            Logger logger("Allterran", optionsIn(dir.path()));
            EXPECT_TRUE(logger.crashed()) << c.lockDate;
            // The new run takes over the lock and replaces the old date with its own.
            EXPECT_EQ(readAll(dir.path() + "/Domovia_Allterran/.crash_lock"), "2017-05-05");
            // Writes out anything still buffered, so an entry that landed in today's fresh log
            // would be seen by the comparison with "".
            logger.flush();
            for (const auto& file : c.after)
                EXPECT_EQ(readAll(logsDir + file.first), file.second) << c.lockDate << " " << file.first;
            for (const auto& name : c.gone)
                EXPECT_FALSE(fileExists(logsDir + name)) << c.lockDate << " " << name;
            logger.removeCrashLock();
            // Removing the lock also resets the crash state of the running logger.
            EXPECT_FALSE(logger.crashed());
        }
        EXPECT_EQ(readAll(dir.path() + "/victim.txt"), "keep");
    }
}

TEST_F(LoggerTest, ALockHeldByARunningInstanceIsNoCrashAndStaysItsOwn)
{
    makeLogs();
    const std::string lock = base() + "/.crash_lock";
    writeAll(lock, "2017-05-04");
    writeAll(logs() + "2017-05-04.txt", "the other run\n");
    // another instance: an open file description holding the lock, as a second process would
    const int other = open(lock.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // flock belongs to the open file description and not to the process, so a second open in this
    // same process conflicts just as another program would.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    {
        Logger second("Allterran", optionsIn(scratch.path()));
        // The lock file is present with an old date, but because it is held it means a running
        // instance and not a crash.
        EXPECT_FALSE(second.crashed());
        EXPECT_FALSE(second.crashDetection());
        EXPECT_TRUE(second.otherInstanceRunning());
        // The second instance neither changes the date nor renames the log, as both belong to the
        // run that holds the lock.
        EXPECT_EQ(readAll(lock), "2017-05-04");
        EXPECT_EQ(readAll(logs() + "2017-05-04.txt"), "the other run\n");
    }
    EXPECT_EQ(readAll(lock), "2017-05-04") << "the second instance's exit took the first one's lock";

    // the first instance dies without cleaning up: the system drops its lock, the next start sees the crash
    close(other);
    // The same files now count as a crash, because closing the descriptor released the lock while
    // the dated file stayed.
    Logger next("Allterran", optionsIn(scratch.path()));
    EXPECT_TRUE(next.crashed());
    EXPECT_TRUE(next.crashDetection());
    EXPECT_EQ(readAll(logs() + "2017-05-04.crash"), "the other run\n");
    EXPECT_EQ(readAll(lock), "2017-05-05");
}

TEST_F(LoggerTest, StartUpTrimsOldestLogsUnderTheLimit)
{
    struct Case {
        std::vector<std::pair<std::string, off_t>> files;
        std::vector<std::string> kept;
        std::vector<std::string> deleted;
    };
    // The limit used below is 8,192,000 bytes. In the first case the .txt logs add up to
    // 9,000,000, and deleting the oldest leaves 4,000,000; the .crash and .log files are neither
    // counted nor deleted. In the second, 9,000,000 remain after the oldest is gone, so today's
    // log goes too. The third has 8,000,000 and stays whole.
    const std::vector<Case> cases = {
        {{{"2017-05-01.txt", 5000000}, {"2017-05-02.txt", 3000000}, {"2017-05-03.txt", 1000000},
          {"2017-04-01.crash", 9000000}, {"2017-04-02.log", 9000000}},
         {"2017-05-02.txt", "2017-05-03.txt", "2017-04-01.crash", "2017-04-02.log"},
         {"2017-05-01.txt"}},
        // the older logs are not enough: today's earlier log goes too
        {{{"2017-05-01.txt", 100}, {"2017-05-05.txt", 9000000}}, {}, {"2017-05-01.txt", "2017-05-05.txt"}},
        {{{"2017-05-01.txt", 4000000}, {"2017-05-02.txt", 4000000}}, {"2017-05-01.txt", "2017-05-02.txt"}, {}},
    };
    for (const Case& c : cases) {
        dmvtest::ScratchDir dir;
        const std::string logsDir = dir.path() + "/Domovia_Allterran/logs/";
        ASSERT_EQ(system(("mkdir -p '" + logsDir + "'").c_str()), 0);
        // The first truncate fails as long as the file doesn't exist; the second branch then
        // creates it and sets its size without writing data.
        for (const auto& file : c.files) // sparse: the size is what counts
            ASSERT_EQ(truncate((logsDir + file.first).c_str(), file.second) == 0 ||
                          (close(open((logsDir + file.first).c_str(), O_CREAT | O_WRONLY, 0600)) == 0 &&
                           truncate((logsDir + file.first).c_str(), file.second) == 0),
                      true);
        // Trimming happens in the constructor, so the files can be checked while the logger is
        // still alive.
        Logger logger("Allterran", optionsIn(dir.path()));
        for (const auto& name : c.kept)
            EXPECT_TRUE(fileExists(logsDir + name)) << name;
        for (const auto& name : c.deleted) {
            struct stat info;
            // today's log is opened afresh after trimming
            EXPECT_TRUE(stat((logsDir + name).c_str(), &info) != 0 || info.st_size == 0) << name;
        }
    }
}

// The reporter's line log grows by a line per event and never rolls over: at start-up, past
// half the limit, it keeps its newest whole lines, a quarter of the limit at most.
TEST_F(LoggerTest, StartUpTrimsTheReporterLogToItsNewestLines)
{
    makeLogs();
    std::string lines;
    // Five million bytes are more than half the limit, 4,096,000, so trimming is due.
    for (int i = 0; lines.size() < 5000000; ++i)
        lines += "Wall created " + std::to_string(i) + "\n";
    writeAll(logs() + "reporter.log", lines);
    // The search starts two characters before the end to skip the final line break, and so finds
    // the start of the last line.
    const std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
    { Logger logger("Allterran", optionsIn(scratch.path())); }
    const std::string trimmed = readAll(logs() + "reporter.log");
    EXPECT_LE(trimmed.size(), 8192000u / 4);
    // Only the rest of one cut line may be missing from the full quarter of 2,048,000 bytes, and
    // each line is far shorter than 100.
    EXPECT_GT(trimmed.size(), 8192000u / 4 - 100);
    // The kept part starts at the beginning of a line; a cut in the middle of one would show
    // different first letters.
    EXPECT_EQ(trimmed.compare(0, 13, "Wall created "), 0) << trimmed.substr(0, 40);
    EXPECT_EQ(trimmed.substr(trimmed.size() - last.size()), last);
    // Under half the limit it stays as it is.
    writeAll(logs() + "reporter.log", "Room created 1\n");
    { Logger logger("Allterran", optionsIn(scratch.path())); }
    EXPECT_EQ(readAll(logs() + "reporter.log"), "Room created 1\n");
}

TEST_F(LoggerTest, ABigCrashedLogIsKeptBeforeTrimmingCouldDeleteIt)
{
    makeLogs();
    writeAll(base() + "/.crash_lock", "2017-05-01");
    ASSERT_EQ(close(open((logs() + "2017-05-01.txt").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    // At 9,000,000 bytes the log is over the limit by itself, so trimming would delete it if it
    // ran before the log was renamed to .crash.
    ASSERT_EQ(truncate((logs() + "2017-05-01.txt").c_str(), 9000000), 0);
    Logger logger("Allterran", optionsIn(scratch.path()));
    EXPECT_TRUE(logger.crashed());
    struct stat info;
    ASSERT_EQ(stat((logs() + "2017-05-01.crash").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 9000000);
}

TEST_F(LoggerTest, ConcurrentWritersGetOneNumberEachAndWholeLines)
{
    const int threads = 8;
    const int perThread = 10000;
    std::string path;
    {
        // The block joins all threads before the logger is destroyed, and the file is read only
        // after that.
        Logger logger("Allterran", optionsIn(scratch.path()));
        path = logger.logFilePath();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t, perThread] {
                for (int i = 0; i < perThread; ++i)
                    LOG_INFO("thread %d entry %d of a line long enough to be torn", t, i);
            });
        for (std::thread& w : workers)
            w.join();
    }
    std::ifstream in(path);
    std::set<int> numbers;
    std::vector<int> lastPerThread(threads, -1);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        int number = -1, t = -1, i = -1, end = 0;
        // The starred fields skip the file name and line number. The final %n stores how many
        // characters matched and isn't counted in the result, so 3 fields and an end at the line's
        // length mean that the whole line is intact.
        const int fields = std::sscanf(line.c_str(),
                                       "2017/05/05 12:59:07 - %d - INFO - file:///%*[^:]:%*d: thread %d entry %d"
                                       " of a line long enough to be torn%n",
                                       &number, &t, &i, &end);
        ASSERT_TRUE(fields == 3 && end == static_cast<int>(line.size()) && t >= 0 && t < threads) << line;
        EXPECT_TRUE(numbers.insert(number).second) << line;
        // Entries of one thread have to appear in the order it wrote them, whatever the other
        // threads do in between.
        EXPECT_EQ(i, lastPerThread[t] + 1);
        lastPerThread[t] = i;
    }
    EXPECT_EQ(lines, threads * perThread);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(*numbers.begin(), 0);
    // Together with the line count and the check for duplicates, a range from 0 to 79,999 proves
    // that no number is missing.
    EXPECT_EQ(*numbers.rbegin(), threads * perThread - 1);
}

TEST_F(LoggerTest, ErrorEntriesReachTheFileAtOnce)
{
    Logger logger("Allterran", optionsIn(scratch.path()));
    logger.print(Logger::INFO, "f.cpp", 1, "before");
    logger.print(Logger::ERROR, "f.cpp", 2, "failed");
    // Read while the logger is alive and without flush(): an ERROR writes out the buffer,
    // including the INFO entry before it.
    const std::string text = readAll(logger.logFilePath());
    EXPECT_NE(text.find("INFO - file:///f.cpp:1: before\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR - file:///f.cpp:2: failed\n"), std::string::npos);
}

TEST_F(LoggerTest, FatalEntryIsOnDiskAndTheNextStartSeesTheCrash)
{
    // "fast" style: the child shares this test's scratch folder
    const std::string temp = scratch.path();
    // The statement runs in a child process, which the FATAL entry ends. The logger's destructor
    // doesn't run there, so the lock file stays behind.
    EXPECT_DEATH(
        {
            Logger logger("Allterran", optionsIn(temp));
            logger.print(Logger::INFO, "f.cpp", 1, "buffered");
            logger.print(Logger::FATAL, "f.cpp", 2, "cannot go on");
        },
        "");
    Logger next("Allterran", optionsIn(temp));
    EXPECT_TRUE(next.crashed());
    // The child used the same fixed date, so today's log is the one that turns into the crash log.
    const std::string crash = readAll(logs() + "2017-05-05.crash");
    EXPECT_NE(crash.find("0 - INFO - file:///f.cpp:1: buffered\n"), std::string::npos);
    // The level name of a FATAL entry is empty, which leaves two spaces between the dashes.
    EXPECT_NE(crash.find("1 -  - file:///f.cpp:2: cannot go on\n"), std::string::npos);
}

TEST_F(LoggerTest, NoWritesThroughPlantedLinks)
{
    makeLogs();
    const std::string victim = scratch.file("victim");
    writeAll(victim, "keep");
    // Both files that the logger would open are links to the same outside file. The logger has to
    // refuse them and carry on without crash detection.
    ASSERT_EQ(symlink(victim.c_str(), (base() + "/.crash_lock").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (logs() + "2017-05-05.txt").c_str()), 0);
    dmvtest::LogCapture capture;
    {
        Logger logger("Allterran", optionsIn(scratch.path()));
        logger.print(Logger::ERROR, "f.cpp", 1, "entry");
        EXPECT_FALSE(logger.crashDetection());
    }
    EXPECT_EQ(readAll(victim), "keep");
    // Two refused files still lead to only one warning.
    EXPECT_EQ(capture.count(Logger::WARNING), 1);
}

TEST_F(LoggerTest, UnwritableFolderRunsOnWithoutCrashDetectionAndSaysSoOnce)
{
    // a plain file where the folder should be: nothing can be created below it
    writeAll(scratch.file("blocked"), "");
    // "": no platform folder at all, which must not mean the root folder
    std::vector<std::string> temps = {scratch.file("blocked"), ""};
    // The third case needs a folder that can't be written, and permission bits don't stop root.
    if (geteuid() != 0) { // permissions do not hold root back
        const std::string readOnly = scratch.file("readonly");
        ASSERT_EQ(system(("mkdir -p '" + readOnly + "/Domovia_Allterran/logs'").c_str()), 0);
        chmod((readOnly + "/Domovia_Allterran/logs").c_str(), 0500);
        chmod((readOnly + "/Domovia_Allterran").c_str(), 0500);
        temps.push_back(readOnly);
    }
    for (const std::string& temp : temps) {
        dmvtest::LogCapture capture;
        {
            Logger logger("Allterran", optionsIn(temp));
            EXPECT_FALSE(logger.crashDetection());
            EXPECT_FALSE(logger.crashed());
            logger.print(Logger::ERROR, "f.cpp", 1, "still logging");
            logger.print(Logger::INFO, "f.cpp", 2, "and counting");
        }
        EXPECT_EQ(capture.count(Logger::WARNING), 1) << temp;
        EXPECT_TRUE(capture.contains(Logger::WARNING, "without crash detection")) << temp;
        // The logger's own warning took number 0 and the error 1, so this entry has 2: counting
        // goes on even when no file can be opened.
        EXPECT_EQ(echo.messages().back(), "file:///f.cpp:2: 2 - INFO - and counting");
    }
    EXPECT_FALSE(fileExists("/Domovia_Allterran"));
    // Gives the rights back so that the scratch folder can be removed. If the read-only case was
    // skipped, the folder doesn't exist and both calls simply fail.
    chmod((scratch.file("readonly") + "/Domovia_Allterran").c_str(), 0700);
    chmod((scratch.file("readonly") + "/Domovia_Allterran/logs").c_str(), 0700);
}

} // namespace

TEST(LogObserver, SeesEntriesWithoutALogger)
{
    dmvtest::LogCapture capture;
    LOG_ERROR("bad %s %d", "thing", 3);
    LOG_DEBUG("quiet");
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "bad thing 3"));
    EXPECT_EQ(capture.count(Logger::DEBUG), 1);
}

namespace {

int halfOfEven(int value)
{
    // If the condition is false, the macro logs the message as an error and returns the second
    // argument, so 7 gives -1 and the division isn't reached.
    DMV_CHECK(value % 2 == 0, -1, "odd value %d refused", value);
    return value / 2;
}

void keepPositive(int value, int& kept)
{
    // The empty second argument turns into a plain return, the form needed in a void function.
    DMV_CHECK(value > 0, , "value %d not kept", value);
    kept = value;
}

} // namespace

TEST(LogChecks, ACheckRefusesBadDataWithAnErrorAndAnAssertionOnlyLogs)
{
    dmvtest::LogCapture capture;
    EXPECT_EQ(halfOfEven(8), 4);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(halfOfEven(7), -1);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "odd value 7 refused"));

    int kept = 0;
    keepPositive(-2, kept);
    keepPositive(5, kept);
    // The refused -2 left kept alone, and the following 5 was stored.
    EXPECT_EQ(kept, 5);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "value -2 not kept"));

    // Drops the two check errors, so the count below covers the assertions only.
    capture.clear();
    const int* missing = nullptr;
    // Unlike a check, a failed assertion doesn't leave the function: the next line still runs.
    DMV_ASSERT(missing != nullptr);
    DMV_ASSERT(kept == 5);
    // Only the failed assertion makes an entry; the one that holds is silent.
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].level, Logger::ASSERT);
    // The entry quotes the condition as it stands in the source.
    EXPECT_NE(capture.entries()[0].text.find("missing != nullptr"), std::string::npos);
    EXPECT_NE(capture.entries()[0].file.find("LoggerTest.cpp"), std::string::npos);
}
