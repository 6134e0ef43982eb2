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
#include <vector>

namespace ferovia {

// The whole content of a data file. Throws UserError naming the file when it
// is missing or cannot be read.
std::string readDataFile(const std::filesystem::path& path);

class TextRecordReader {
public:
    // The text of a file (readDataFile), named for messages. An empty file
    // gives a reader that is at its end.
    TextRecordReader(std::string_view text, std::string fileName);

    bool atEnd() const { return next_ >= fields_.size(); }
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
    const Field& take();
    double readNumber(double lo, double hi, const char* range);

    std::string fileName_;
    std::vector<Field> fields_;
    std::size_t next_ = 0;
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
