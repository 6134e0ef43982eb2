#pragma once
// The spreadsheet application: LibreOffice Calc, started as a child process of
// ours and driven over a private UNO pipe. The operations are those the
// workbook users rely on: start the application, open a workbook by its full
// path, take a worksheet by index, read and write cells, close saving or not,
// make a workbook visible, quit.
//
// Every failure is a UserError in French: what failed, why, then what the
// application itself said ("(LibreOffice : …)"). The application is always quit, or
// killed when it does not answer, before the SpreadsheetApp object is gone;
// only leaveRunning() hands it over to the user.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ferovia {

struct OfficeOptions {
    // The soffice program: $FEROVIA_SOFFICE when set, else LibreOffice's own.
    std::filesystem::path program = defaultOfficeProgram();
    // Headless (the export) or shown on the desktop (for the user).
    bool visible = false;
    // From the start until the application answers on its pipe.
    double startTimeoutSeconds = 60;
    // Longest time one operation may take before the application is killed.
    // An operation that runs past it fails ("ne répond plus"), even when an
    // answer comes while the application is being ended.
    double callTimeoutSeconds = 60;

    static std::filesystem::path defaultOfficeProgram();
};

// The import filter of the Excel 97–2003 format (.xls), as Workbook::format
// names it.
inline constexpr const char* kExcel97Format = "MS Excel 97";

// Throws UserError naming the workbook when the path names nothing, or not a
// regular file (a folder, a FIFO, a device: never opened), with the reason.
void checkWorkbookFile(const std::filesystem::path& fullPath);
// Throws UserError, with nothing changed, when the workbook at this path could
// not be saved in place: it cannot be opened for writing, or its folder takes
// no new file (the application writes beside the workbook while it saves it).
// The reason is the system's, in French.
void checkWorkbookWritable(const std::filesystem::path& fullPath);

class OfficeSession;
class Worksheet;

class Workbook {
public:
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    // A workbook still open is closed without saving: the file keeps its old content.
    ~Workbook();

    std::string name() const;  // file name, for messages
    // The format the application read the file in: the name of its import
    // filter ("MS Excel 97" for the Excel 97–2003 format), empty when it
    // does not say.
    std::string format();
    int sheetCount();
    // 1 is the first worksheet; an index the workbook lacks is a UserError.
    Worksheet sheet(int index);
    void closeSaving();  // keeps the file's own format
    void closeWithoutSaving();
    // Shows the workbook's window (a visible application only).
    void makeVisible();

private:
    friend class SpreadsheetApp;
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Worksheet {
public:
    Worksheet(Worksheet&&) noexcept;
    Worksheet& operator=(Worksheet&&) noexcept;
    ~Worksheet();

    // Rows and columns from 1. An empty cell and a text cell read 0 as a number.
    double number(int row, int column);
    bool holdsText(int row, int column);
    std::string text(int row, int column);  // the cell as shown
    void setInteger(int row, int column, int value);
    void setText(int row, int column, std::string_view text);

private:
    friend class Workbook;
    struct Impl;
    explicit Worksheet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class SpreadsheetApp {
public:
    // Starts the application and connects to it; a UserError when it cannot.
    explicit SpreadsheetApp(const OfficeOptions& options = {});
    SpreadsheetApp(const SpreadsheetApp&) = delete;
    SpreadsheetApp& operator=(const SpreadsheetApp&) = delete;
    // Quits the application unless it was left running for the user.
    ~SpreadsheetApp();

    // Opens the workbook at this full path; a missing file, what is not a
    // regular file (checkWorkbookFile) or a file the application cannot read
    // is a UserError.
    Workbook open(const std::filesystem::path& fullPath);
    // Ends the application: asks it to quit, kills it when it does not within
    // a few seconds, and waits for its end. Workbooks still open are dropped
    // unsaved.
    void quit();
    // Leaves the application running for the user; this object no longer owns it.
    void leaveRunning();

    // The process started (the leader of its own process group).
    int processId() const;

private:
    std::shared_ptr<OfficeSession> session_;
};

}  // namespace ferovia
