#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace platform {

// What a Linux desktop offers for handing files on: a mail through the desktop's mail program
// ("xdg-email"), the file manager with files selected (the FileManager1 D-Bus service), and a
// folder opened ("xdg-open"). Every call returns at once; the outcome arrives through the
// event loop, and a failure ends in the fallback: the user is told and the folder opens. A mail
// no program takes leaves its files in a folder of the user's, named in what the user is told.
class DesktopServices {
public:
    // Shown to the user when a hand-over failed: title, text.
    using Notice = std::function<void(const std::string&, const std::string&)>;

    static constexpr int kDefaultBusTimeoutMs = 3000;

    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    void setNotice(Notice notice) { m_notice = std::move(notice); }
    // How long the file manager may take to answer before the folder opens instead.
    void setBusTimeout(int milliseconds) { m_busTimeoutMs = milliseconds; }
    int busTimeout() const { return m_busTimeoutMs; }
    // Where the files of a mail no program took are put for the user to send by hand: the
    // user's documents folder (the home folder without one) + "/Domovia" unless set.
    void setHandOverFolder(const std::string& folder) { m_handOverFolder = folder; }
    std::string handOverFolder() const;
    // Copies of the files in the folder (made when missing), each under its own name or,
    // where the folder holds a file of that name already, under a name of its own
    // ("house (2).dmva"); their paths in order, or none when a copy fails.
    static std::vector<std::string> copyInto(const std::vector<std::string>& files, const std::string& folder);

    // The arguments given to "xdg-email": each text as it is, one argument each, so that no
    // character of a subject or a body is taken for syntax. Recipients that could pass for an
    // option or hold a line break are left out; attachments are made absolute.
    static std::vector<std::string> mailArguments(const std::string& subject,
                                                  const std::vector<std::string>& recipients,
                                                  const std::string& body,
                                                  const std::vector<std::string>& attachments);
    // "file://" addresses of the files, in order, as the file manager takes them.
    static std::vector<std::string> fileUris(const std::vector<std::string>& files);
    // The folders holding the files, each once, in order of first appearance.
    static std::vector<std::string> foldersOf(const std::vector<std::string>& files);

    void sendMail(const std::string& subject, const std::vector<std::string>& recipients, const std::string& body,
                  const std::vector<std::string>& attachments);
    void showItems(const std::vector<std::string>& files);
    void openFolder(const std::string& folder);

    // Hand-overs started and not yet answered (programs running, bus calls waiting).
    int pending() const { return m_pending; }

private:
    void mailFailed(const std::vector<std::string>& attachments, const std::string& why);
    void tell(const std::string& title, const std::string& text);

    // Answers are taken in its name: they stop when the services go.
    std::unique_ptr<QObject> m_context;
    Notice m_notice;
    int m_busTimeoutMs = kDefaultBusTimeoutMs;
    std::string m_handOverFolder;
    int m_pending = 0;
};

} // namespace platform
