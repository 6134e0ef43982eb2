#pragma once
// The one reader and writer of the system's data files.
//
// A data file is a stream of fields: a comma or a line end separates two
// fields, so a record may span lines. A field may be a quoted string (which may
// hold a comma and loses its quotes), or a number in plain decimal. An empty
// numeric field reads 0; a number converts to an integer rounding half to
// even. Blank lines hold no field. Lines end with CR LF when written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ferovia {

// The most a data file can need: a route, the catalog, a selection, an
// itinerary, the recording log (1000 records) or a DraftRoute.
inline constexpr std::size_t kMaxDataFileBytes = 1024 * 1024;
// The most a settings file can need (a line of one or two numbers; the VM110
// state file, one).
inline constexpr std::size_t kMaxSettingsFileBytes = 4 * 1024;

// The whole text of a data file, as dataFileText gives it. Throws UserError
// naming the file when it is missing, is not a regular file (a folder, a
// FIFO, a device: refused at once, never waited on), cannot be read (the
// system's reason in French), or holds more than maxBytes; a file that is too
// large is refused before it is read.
std::string readDataFile(const std::filesystem::path& path, std::size_t maxBytes);

// The bytes of a data file as text in UTF-8, however Windows wrote it: a UTF-8
// byte-order mark (one or more) is passed over, and a text that is not well-formed UTF-8 is
// read as Windows-1252 (the ANSI code page of a French Windows). Throws
// UserError naming shownName for UTF-16 (a byte-order mark FF FE or FE FF, or
// any NUL byte), which the program does not read. Files are written in UTF-8,
// lines ending CR LF, without a byte-order mark.
std::string dataFileText(std::string_view bytes, const std::string& shownName);

// A field of a data file as a message shows it: its first 40 characters (then
// "…"), each byte that is not part of a printable UTF-8 character written as
// \xNN.
std::string shownField(std::string_view text);
// The same, whole: a field printed on a terminal, where no control byte may
// go.
std::string printableText(std::string_view text);
// A file named in a message: its folder, then its name shown as a field (a
// route file's name comes from an itinerary file).
std::string shownFileName(const std::filesystem::path& path);

// The folder a file was looked for in, as a message names it: the current
// folder for a relative name (whatever folders the name itself goes through),
// the parent folder of an absolute path. Absolute, with the system's
// separators, in UTF-8; empty when the current folder cannot be known (it was
// removed).
std::string lookedInFolder(const std::filesystem::path& path);

// A file or folder that is not there, for a message:
// "« temp/a.txt » est introuvable dans le dossier « /home/anne/réseau »". A
// relative name is shown as shownFileName shows it, an absolute path by its
// last name alone, its folder being told after.
std::string notFoundText(const std::filesystem::path& path);

class TextRecordReader {
public:
    // The text of a file (readDataFile), named for messages. An empty file
    // gives a reader that is at its end. The text is split into fields only
    // as they are read, so a reader that stops early never looks further.
    TextRecordReader(std::string text, std::string fileName);

    bool atEnd() const;
    const std::string& fileName() const { return fileName_; }

    // The next field as text (quotes removed). Throws at the end of the file.
    std::string readString();
    // The next field as a 16-bit integer, rounding half to even; an empty field
    // is 0. Throws a UserError naming the file and the field when it is not a
    // number or does not fit 16 bits.
    int16_t readInt16();
    // The same for a 32-bit integer.
    int32_t readInt32();

    // 1-based number of the field the next read takes, and the line it stands on.
    std::size_t fieldNumber() const { return next_ + 1; }

private:
    struct Field {
        std::string text;
        bool quoted = false;
        std::size_t line = 0;
    };
    // Scans up to the next field, if there is one, into pending_.
    void scan() const;
    Field take();
    double readNumber(double lo, double hi);

    std::string text_;
    std::string fileName_;
    std::size_t next_ = 0;  // fields taken
    // Where scanning stands: the next line starts at pos_; within the current
    // line [lineBegin_, lineEnd_), the next field starts at column_.
    mutable std::size_t pos_ = 0;
    mutable std::size_t lineBegin_ = 0;
    mutable std::size_t lineEnd_ = 0;
    mutable std::size_t column_ = 0;
    mutable bool inLine_ = false;
    mutable std::size_t lineNumber_ = 0;
    mutable std::optional<Field> pending_;
};

// Rounds a decimal text to an integer, halves to even ("2.5" -> 2, "3.5" -> 4).
// Empty text is 0. Returns nothing when the text is not a plain number.
std::optional<double> parseDecimal(std::string_view text);

class TextRecordWriter {
public:
    TextRecordWriter& integer(long long value);
    TextRecordWriter& string(std::string_view value);
    // An empty field (the recorder's wait marker before any detector).
    TextRecordWriter& empty();
    TextRecordWriter& endRecord();

    const std::string& text() const { return text_; }

private:
    void separate();
    std::string text_;
    bool lineStarted_ = false;
};

}  // namespace ferovia
