/*
 * Drives LibreOffice Calc as a child process over a private UNO pipe. An OfficeSession starts the
 * process with its own profile folder, connects the bridge and runs every call under the process
 * watchdog, turning UNO exceptions into French UserErrors. Workbook and Worksheet objects hold a
 * shared pointer to that session, so each of their calls passes through OfficeSession::run and
 * fails cleanly once the application has ended. On quit the session asks the application to end,
 * kills what remains, then removes the lock files the application left beside workbooks and the
 * profile, in that order.
 */
#include "base/spreadsheet/Spreadsheet.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/task/ErrorCodeIOException.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/RegularFile.h"
#include "base/SystemErrors.h"
#include "base/spreadsheet/OfficeProcess.h"

namespace ferovia {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Named in every user message, so the messages read the same whatever program path is used.
const char* const kApplication = "LibreOffice Calc";

rtl::OUString toUno(std::string_view text)
{
    // The byte count is passed explicitly, so the view need not be null-terminated; it is narrowed
    // to sal_Int32.
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string fromUno(const rtl::OUString& text)
{
    rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

// The UNO runtime of this process, made once and kept to the end: remote
// bridges of every application started hang from it.
Reference<css::uno::XComponentContext> localContext()
{
    // A static initialised by a lambda runs once. If bootstrapping throws, the static stays
    // uninitialised and the next call tries again.
    static Reference<css::uno::XComponentContext> context = [] {
        // Without these the runtime cannot find its type libraries (and crashes).
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" FEROVIA_LO_PROGRAM "/fundamentalrc", 0);
        // With overwrite 0, values already in the environment are kept, so a caller can point to
        // another installation.
        setenv("UNO_PATH", FEROVIA_LO_PROGRAM, 0);
        try {
            return cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception& e) {
            throw UserError(std::string("Impossible de préparer la liaison avec ") + kApplication + " : " +
                            fromUno(e.Message) + ".");
        }
    }();
    return context;
}

// Pipe name built from the pid, a per-process counter and a random part, e.g.
// "ferovia_office_4242_1_531207". The atomic counter separates two sessions of this process; the
// random part separates runs that get the same pid.
std::string uniqueName()
{
    static std::atomic<int> counter{0};
    std::random_device random;
    return "ferovia_office_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
}

std::filesystem::path makePrivateProfileFolder()
{
    // The name follows the "ferovia-office-<pid>-XXXXXX" pattern that removeOfficeLeftovers looks
    // for when profiles are left behind.
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("ferovia-office-" + std::to_string(getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so after success the string holds the real folder path
    // that is returned.
    if (!mkdtemp(pattern.data())) {
        throw UserError(std::string("Impossible de créer le dossier de travail de ") + kApplication + " dans " +
                        guillemets(std::filesystem::temp_directory_path().string()) + ".");
    }
    return pattern;
}

// What an error code of LibreOffice's input and output says, by its class
// (bits 8 to 12 of the code).
std::string ioErrorCause(sal_uInt32 code)
{
    // Only the class field counts. For example, a code of 0x0503 gives (0x0503 >> 8) & 0x1F = 5,
    // "accès refusé"; any class not listed gets the generic text.
    switch ((code >> 8) & 0x1F) {
        case 1:
            return "l'opération a été interrompue";
        case 3:
            return "le fichier ou son dossier n'existe plus";
        case 5:
            return "accès refusé";
        case 7:
            return "le fichier est verrouillé par un autre programme";
        case 9:
            return "plus de place sur le disque";
        case 11:
            return "le fichier ne peut pas être lu";
        case 12:
            return "le classeur ou son dossier ne peut pas être écrit";
        case 15:
            return "le format du fichier n'est pas reconnu";
        default:
            return "erreur de lecture ou d'écriture";
    }
}

// A signal that ended the application: its own, or the one its launcher
// reports as code 128 + N.
std::optional<int> endingSignal(const OfficeProcess& process)
{
    const std::optional<int> status = process.exitStatus();
    if (!status) return std::nullopt;
    if (process.endedBySignal()) return *status;
    // Only 129 to 159 are taken as signals: 137 gives 9. A plain exit with code 128 or 160 is not
    // a signal.
    if (*status > 128 && *status < 160) return *status - 128;
    return std::nullopt;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue p;
    // createFromAscii expects an ASCII name, which holds for the literal names passed here.
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

}  // namespace

std::filesystem::path OfficeOptions::defaultOfficeProgram()
{
    // An empty FEROVIA_SOFFICE counts as unset, so the built-in path is used.
    const char* chosen = std::getenv("FEROVIA_SOFFICE");
    if (chosen && *chosen) return chosen;
    return FEROVIA_LO_PROGRAM "/soffice";
}

// One running application: its process, its private profile, our bridge to it.
// Shared by the application object and the workbooks and worksheets taken
// from it, so that none of them outlives what it talks to.
class OfficeSession {
public:
    // The options are copied, so later changes by the caller do not affect a running session.
    explicit OfficeSession(const OfficeOptions& options) : options_(options)
    {
        // Made before the process starts, so a runtime that cannot boot fails before any profile
        // folder or process exists.
        Reference<css::uno::XComponentContext> local = localContext();
        // A profile of its own, shown or not: the application never joins
        // one the user already runs, so quitting it never closes the user's work.
        profile_ = makePrivateProfileFolder();
        const std::string pipe = uniqueName();
        std::vector<std::string> arguments;
        // Only a hidden application skips the lock check; a shown one is started without these
        // three switches.
        if (!options.visible) arguments = {"--headless", "--invisible", "--nolockcheck"};
        for (const char* a : {"--nologo", "--nodefault", "--norestore"}) arguments.emplace_back(a);
        // The profile is passed as a file URL, so a temp path with spaces or non-ASCII bytes still
        // works.
        arguments.push_back("-env:UserInstallation=" + fileUrl(profile_));
        // The accept string here and the connect URL below must name the same pipe and protocol,
        // or the resolver never reaches the application.
        arguments.push_back("--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext");

        try {
            // A hidden application is ours alone and ends with us; one shown
            // on the desktop may be handed over to the user, who ends it.
            process_.emplace(options.program, arguments, !options.visible);
            connect("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext", local);
        } catch (...) {
            // No destructor runs for a session that failed to start: end it here.
            desktop_.clear();
            // The bridge is dropped first, then resetting the process kills and reaps it; the
            // profile is removed last, once nothing writes into it.
            process_.reset();
            removeProfile();
            throw;
        }
    }

    // quit returns at once when process_ is empty, so a session that was quit or handed over does
    // nothing more here.
    ~OfficeSession() { quit(); }

    // Runs one operation on the application under the watchdog, turning
    // every UNO failure into a French message.
    template <class Operation>
    auto run(const std::string& what, Operation operation)
    {
        // desktop_ is cleared by quit and leaveRunning, so workbooks and worksheets that outlive
        // those calls get this message instead of calling into a dead bridge.
        if (!desktop_.is()) {
            throw UserError(std::string(kApplication) + " est déjà arrêté : " + what + " est impossible.");
        }
        // The guard disarms the watchdog when the operation throws; on success the explicit disarm
        // runs first and this one repeats it.
        struct Disarm {
            OfficeProcess& p;
            ~Disarm() { p.disarm(); }
        } disarm{*process_};
        process_->arm(seconds(options_.callTimeoutSeconds));
        try {
            // Void operations have no result to return, so the two paths are chosen at compile
            // time; both check the watchdog after the call.
            if constexpr (std::is_void_v<decltype(operation())>) {
                operation();
                process_->disarm();
                // A UserError thrown here is not a UNO exception, so it passes by the catch
                // clauses below.
                throwIfKilledByWatchdog(what);
            } else {
                auto result = operation();
                process_->disarm();
                throwIfKilledByWatchdog(what);
                return result;
            }
        } catch (const css::lang::DisposedException& e) {
            // The catch order matters: ErrorCodeIOException is caught before the IOException it
            // derives from, and both before the general Exception.
            fail(what, e, kEnded);
        } catch (const css::task::ErrorCodeIOException& e) {
            // The code is classed by ioErrorCause; fail still reports a watchdog kill or an ended
            // process in its place.
            fail(what, e, ioErrorCause(static_cast<sal_uInt32>(e.ErrCode)));
        } catch (const css::io::IOException& e) {
            fail(what, e, "erreur de lecture ou d'écriture");
        } catch (const css::uno::Exception& e) {
            fail(what, e, "erreur signalée par l'application");
        }
    }

    const Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
    bool visible() const { return options_.visible; }
    bool handedOver() const { return handedOver_; }
    // -1 once the process is reset by quit or leaveRunning.
    int pid() const { return process_ ? process_->pid() : -1; }

    void quit() noexcept
    {
        if (!process_) return;
        if (desktop_.is()) {
            // Ten seconds for terminate to return; if the application hangs, the watchdog kills
            // its group.
            process_->arm(std::chrono::seconds(10));
            try {
                desktop_->terminate();
            } catch (const css::uno::Exception&) {
                // The bridge goes away while the application ends.
            }
            process_->disarm();
        }
        desktop_.clear();
        // The application gets up to ten more seconds to end by itself before the reset kills what
        // remains.
        process_->waitForExit(std::chrono::seconds(10));
        process_.reset();  // kills what is left and reaps it
        // Lock files are checked only after the process is reaped, since removeOwnLockFile must
        // run after the application has ended.
        removeOwnLockFiles(workbooks_, profile_);
        removeProfile();
    }

    // A workbook the application opened: once it has ended, a lock file it
    // left there (killed before it closed the workbook) is removed.
    void opened(const std::filesystem::path& workbook) { workbooks_.push_back(workbook); }

    void leaveRunning() noexcept
    {
        if (!process_) return;
        handedOver_ = true;
        // Clearing the desktop makes every later run call fail with "déjà arrêté" instead of
        // acting on the user's application.
        desktop_.clear();
        // The profile goes when the user ends the application.
        process_->detach([profile = profile_, workbooks = workbooks_] {
            removeOwnLockFiles(workbooks, profile);
            std::error_code ec;
            std::filesystem::remove_all(profile, ec);
        });
        // The detached process is not killed by this reset. Because process_ is now empty, quit
        // returns early and leaves the profile in place for the user's application.
        process_.reset();
    }

private:
    static constexpr const char* kEnded = "l'application s'est arrêtée en cours de route (elle a été tuée ou a planté)";

    // A failure the application reported, with its cause in French and its
    // own text after it. An application that has ended was killed or
    // crashed, whatever it said.
    [[noreturn]] void fail(const std::string& what, const css::uno::Exception& e, const std::string& cause) const
    {
        // A watchdog kill wins over whatever the application reported: its answer is not trusted.
        throwIfKilledByWatchdog(what);
        // If the process has an exit status, the ended-application text replaces the cause,
        // whatever UNO said.
        throw UserError(std::string(kApplication) + " : échec de " + what + " : " +
                        (process_->exitStatus() ? std::string(kEnded) : cause) +
                        " (LibreOffice : " + fromUno(e.Message) + ").");
    }

    // An answer that comes once the watchdog has judged the application
    // hung is not taken: the application is being ended, and what it
    // answered may be cut short.
    void throwIfKilledByWatchdog(const std::string& what) const
    {
        if (process_->killedByWatchdog()) {
            // The timeout is cast to int for the message, so 2.5 s shows as "2 s".
            throw UserError(std::string(kApplication) + " ne répond plus (" + what + ") : il a été arrêté après " +
                            std::to_string(static_cast<int>(options_.callTimeoutSeconds)) + " s.");
        }
    }

    static std::chrono::steady_clock::duration seconds(double s)
    {
        // Converts fractional seconds to clock ticks, e.g. 60.0 becomes 60 s and 0.5 becomes 500
        // ms.
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
    }

    void connect(const std::string& url, const Reference<css::uno::XComponentContext>& local)
    {
        using clock = std::chrono::steady_clock;
        // With the default 60 s, the loop stops retrying at 60 s and the watchdog fires at 65 s.
        // The watchdog only ends a resolve call that itself hangs.
        const auto deadline = clock::now() + seconds(options_.startTimeoutSeconds);
        // Should the application hang instead of refusing, the watchdog ends it.
        process_->arm(seconds(options_.startTimeoutSeconds + 5));
        try {
            Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
            Reference<css::uno::XInterface> remote;
            while (!remote.is()) {
                // Checked before each attempt, so an application that crashes at start is reported
                // at once rather than after the whole start timeout.
                if (auto status = process_->exitStatus()) {
                    // A signal, its own or the 128+N code of the launcher, is reported as a kill
                    // or crash; any other status points to the installation.
                    if (const std::optional<int> signal = endingSignal(*process_)) {
                        throw UserError(std::string(kApplication) + " a été arrêté au démarrage par le signal " +
                                        std::to_string(*signal) + " : il a été tué ou a planté.");
                    }
                    throw UserError(std::string(kApplication) + " s'est arrêté au démarrage (code " +
                                    std::to_string(*status) + ") ; vérifiez son installation (" +
                                    guillemets(options_.program.string()) + ").");
                }
                try {
                    remote = resolver->resolve(toUno(url));
                } catch (const css::connection::NoConnectException&) {
                    if (clock::now() >= deadline) {
                        throw UserError(std::string(kApplication) + " ne répond pas après " +
                                        std::to_string(static_cast<int>(options_.startTimeoutSeconds)) +
                                        " s ; il a été arrêté.");
                    }
                    // NoConnectException means the pipe is not open yet; a retry every 100 ms
                    // keeps polling until the deadline.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            // Throws when the remote object is not a component context; the catch below turns that
            // into a start failure.
            Reference<css::uno::XComponentContext> context(remote, UNO_QUERY_THROW);
            desktop_ = css::frame::Desktop::create(context);
        } catch (const css::uno::Exception& e) {
            process_->disarm();
            throw UserError(std::string("Impossible de démarrer ") + kApplication + " : " + fromUno(e.Message) + ".");
        }
        process_->disarm();
    }

    // Static and noexcept, so the detached lambda can call it without the session and no exception
    // escapes from quit.
    static void removeOwnLockFiles(const std::vector<std::filesystem::path>& workbooks,
                                   const std::filesystem::path& profile) noexcept
    {
        for (const std::filesystem::path& workbook : workbooks) {
            try {
                removeOwnLockFile(workbook, profile);
            } catch (const std::exception&) {
                // A lock that cannot be looked at is left as it is.
            }
        }
    }

    void removeProfile() noexcept
    {
        std::error_code ec;
        // Removal errors are ignored. Clearing the path makes a second call do nothing.
        if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
        profile_.clear();
    }

    OfficeOptions options_;
    std::filesystem::path profile_;
    std::vector<std::filesystem::path> workbooks_;
    bool handedOver_ = false;
    // Optional so quit and leaveRunning can reset it, which ends ownership of the process.
    std::optional<OfficeProcess> process_;
    // Declared after process_, so on destruction the bridge reference goes before the process
    // object.
    Reference<css::frame::XDesktop2> desktop_;
};

// ---------------------------------------------------------------- workbook

struct Worksheet::Impl {
    std::shared_ptr<OfficeSession> session;
    Reference<css::sheet::XSpreadsheet> sheet;

    template <class Operation>
    auto onCell(int row, int column, const char* what, Operation operation)
    {
        // Rows and columns start at 1; UNO counts from 0 and takes the column first, so row 1,
        // column 3 becomes getCellByPosition(2, 0).
        if (row < 1 || column < 1) throw std::out_of_range("cells are numbered from 1");
        return session->run(
            std::string(what) + " de la cellule ligne " + std::to_string(row) + ", colonne " + std::to_string(column),
            [&] { return operation(sheet->getCellByPosition(column - 1, row - 1)); });
    }
};

struct Workbook::Impl {
    std::shared_ptr<OfficeSession> session;
    Reference<css::lang::XComponent> component;
    Reference<css::sheet::XSpreadsheetDocument> document;
    std::string name;
    bool open = true;

    // open is set to false only after run returns, so a failed close leaves the workbook open and
    // the destructor tries again without saving.
    void close(bool save)
    {
        // A workbook handed over to the user stays open in the application.
        if (!open || session->handedOver()) return;
        session->run(
            save ? "l'enregistrement du classeur " + guillemets(name) : "la fermeture du classeur " + guillemets(name),
            [&] {
                if (save) {
                    // store writes back in the format the file was loaded in, as closeSaving
                    // promises.
                    Reference<css::frame::XStorable>(component, UNO_QUERY_THROW)->store();
                } else if (Reference<css::util::XModifiable> m{component, UNO_QUERY}; m.is()) {
                    // Marking unsaved edits as not modified lets the close drop them.
                    m->setModified(false);
                }
                // Passing true to close hands ownership of the close to the application if the
                // document is busy.
                Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
            });
        open = false;
    }
};

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook::~Workbook()
{
    // impl_ is null in an object moved from, which has nothing to close.
    if (!impl_) return;
    try {
        impl_->close(false);
    } catch (...) {
        // The application is quit right after; the file was never saved.
    }
}

std::string Workbook::name() const
{
    return impl_->name;
}

std::string Workbook::format()
{
    return impl_->session->run("la lecture du format de " + guillemets(impl_->name), [&] {
        Reference<css::frame::XModel> model(impl_->component, UNO_QUERY_THROW);
        for (const css::beans::PropertyValue& p : model->getArgs()) {
            rtl::OUString filter;
            // Only a FilterName whose value holds a string counts; without one the result is the
            // empty string.
            if (p.Name == "FilterName" && (p.Value >>= filter)) return fromUno(filter);
        }
        return std::string();
    });
}

int Workbook::sheetCount()
{
    return impl_->session->run("la lecture des feuilles de " + guillemets(impl_->name), [&] {
        Reference<css::container::XIndexAccess> sheets(impl_->document->getSheets(), UNO_QUERY_THROW);
        return static_cast<int>(sheets->getCount());
    });
}

Worksheet Workbook::sheet(int index)
{
    // Reading the count first gives the message its number: with 3 sheets, index 4 reports "il en
    // a 3".
    int count = sheetCount();
    if (index < 1 || index > count) {
        throw UserError("Le classeur " + guillemets(impl_->name) + " n'a pas de feuille numéro " +
                        std::to_string(index) + " : il en a " + std::to_string(count) + ".");
    }
    // A second run call, under its own watchdog, fetches the sheet by its 0-based index.
    auto sheet = impl_->session->run("la lecture des feuilles de " + guillemets(impl_->name), [&] {
        Reference<css::container::XIndexAccess> sheets(impl_->document->getSheets(), UNO_QUERY_THROW);
        return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index - 1), UNO_QUERY_THROW);
    });
    // The worksheet shares the session, so the application object stays alive as long as the
    // worksheet does.
    return Worksheet(std::make_unique<Worksheet::Impl>(Worksheet::Impl{impl_->session, sheet}));
}

void Workbook::closeSaving()
{
    impl_->close(true);
}
void Workbook::closeWithoutSaving()
{
    impl_->close(false);
}

void Workbook::makeVisible()
{
    impl_->session->run("l'affichage du classeur " + guillemets(impl_->name), [&] {
        Reference<css::frame::XModel> model(impl_->document, UNO_QUERY_THROW);
        // Follows model, controller, frame and container window; a document with no controller
        // fails in this chain and becomes a UserError.
        model->getCurrentController()->getFrame()->getContainerWindow()->setVisible(true);
    });
}

// ---------------------------------------------------------------- worksheet

Worksheet::Worksheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Worksheet::Worksheet(Worksheet&&) noexcept = default;
Worksheet& Worksheet::operator=(Worksheet&&) noexcept = default;
Worksheet::~Worksheet() = default;

double Worksheet::number(int row, int column)
{
    // An empty or text cell reads 0 here, as the header states.
    return impl_->onCell(row, column, "la lecture",
                         [](const Reference<css::table::XCell>& cell) { return cell->getValue(); });
}

bool Worksheet::holdsText(int row, int column)
{
    return impl_->onCell(row, column, "la lecture", [](const Reference<css::table::XCell>& cell) {
        return cell->getType() == css::table::CellContentType_TEXT;
    });
}

std::string Worksheet::text(int row, int column)
{
    return impl_->onCell(row, column, "la lecture", [](const Reference<css::table::XCell>& cell) {
        // XText gives the cell's text as shown, not its underlying number.
        return fromUno(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
    });
}

void Worksheet::setInteger(int row, int column, int value)
{
    // Every int converts to double exactly, so the written value is the integer given.
    impl_->onCell(row, column, "l'écriture",
                  [&](const Reference<css::table::XCell>& cell) { cell->setValue(static_cast<double>(value)); });
}

void Worksheet::setText(int row, int column, std::string_view text)
{
    impl_->onCell(row, column, "l'écriture", [&](const Reference<css::table::XCell>& cell) {
        // The text is converted from UTF-8 before it is written, so accented names keep their
        // letters.
        Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(toUno(text));
    });
}

// ---------------------------------------------------------------- application

SpreadsheetApp::SpreadsheetApp(const OfficeOptions& options) : session_(std::make_shared<OfficeSession>(options)) {}

SpreadsheetApp::~SpreadsheetApp()
{
    // quit does nothing when the session was already quit or handed over. Workbooks still holding
    // the session then fail with "déjà arrêté".
    if (session_) session_->quit();
}

Workbook SpreadsheetApp::open(const std::filesystem::path& fullPath)
{
    const std::string name = fullPath.filename().string();
    // Checked first, so a missing path or a folder is a precise message and the application never
    // tries to open it.
    checkWorkbookFile(fullPath);
    auto impl = std::make_unique<Workbook::Impl>();
    impl->session = session_;
    impl->name = name;
    // Recorded before loading, so a lock left by a load that fails or is killed is still removed
    // at quit.
    session_->opened(fullPath);
    impl->component = session_->run("l'ouverture du classeur " + guillemets(name), [&] {
        // A hidden application loads the workbook hidden; a visible one shows it.
        const css::beans::PropertyValue hidden = property("Hidden", css::uno::Any(!session_->visible()));
        const css::uno::Sequence<css::beans::PropertyValue> arguments(&hidden, 1);
        Reference<css::frame::XComponentLoader> loader(session_->desktop(), UNO_QUERY_THROW);
        return loader->loadComponentFromURL(toUno(fileUrl(fullPath)), "_blank", 0, arguments);
    });
    if (!impl->component.is()) {
        throw UserError(std::string(kApplication) + " n'a pas pu ouvrir le classeur " + guillemets(fullPath.string()) +
                        ".");
    }
    // A document the application opened that is not a spreadsheet, such as a text document, leaves
    // document empty.
    impl->document.set(impl->component, UNO_QUERY);
    if (!impl->document.is()) {
        // The destructor of this temporary Workbook closes the loaded document without saving.
        Workbook dropped(std::move(impl));  // closes what was opened
        throw UserError("Le fichier " + guillemets(fullPath.string()) + " n'est pas un classeur.");
    }
    return Workbook(std::move(impl));
}

void checkWorkbookFile(const std::filesystem::path& fullPath)
{
    std::error_code error;
    const FileKind kind = fileKind(fullPath, error);
    const std::string shown = guillemets(fullPath.string());
    // Missing is tested before the error code, so a missing file reads "introuvable" rather than a
    // system error.
    if (kind == FileKind::missing) throw UserError("Le classeur " + shown + " est introuvable.");
    if (error) throw UserError("Le classeur " + shown + " ne peut pas être lu (" + systemErrorText(error) + ").");
    if (kind != FileKind::regular) {
        throw UserError("Le classeur " + shown + " ne peut pas être lu (" + notAFileWords(kind) + ").");
    }
}

void checkWorkbookWritable(const std::filesystem::path& fullPath)
{
    const std::string shown = guillemets(fullPath.string());
    // O_NONBLOCK keeps a FIFO from blocking the open; without O_TRUNC the workbook's content is
    // left as it is.
    const int fd = ::open(fullPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw UserError("Le classeur " + shown + " ne peut pas être écrit (" + systemErrorText(errno) +
                        ") : il n'a pas été modifié.");
    }
    ::close(fd);
    // A bare file name has no parent, so the current folder is probed: "a.xls" gives
    // "./a.xls.ferovia-XXXXXX".
    const std::filesystem::path folder = fullPath.has_parent_path() ? fullPath.parent_path() : ".";
    std::string probe = (folder / (fullPath.filename().string() + ".ferovia-XXXXXX")).string();
    // The probe is a new file in the workbook's own folder, like the temporaries the application
    // writes while it saves; it is removed right away.
    const int made = ::mkstemp(probe.data());
    if (made < 0) {
        throw UserError("Le dossier " + guillemets(folder.string()) + " n'accepte pas de nouveau fichier (" +
                        systemErrorText(errno) + ") : " + kApplication +
                        " ne pourrait pas y enregistrer le classeur, qui n'a pas été modifié.");
    }
    ::close(made);
    ::unlink(probe.c_str());
}

void SpreadsheetApp::quit()
{
    session_->quit();
}

void SpreadsheetApp::leaveRunning()
{
    // After this, quit and the destructor leave the application and its profile alone.
    session_->leaveRunning();
}

int SpreadsheetApp::processId() const
{
    // -1 once the application is quit or handed over.
    return session_->pid();
}

}  // namespace ferovia
