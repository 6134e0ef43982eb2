/*
 * Turns a data file's bytes into checked UTF-8 text, reads that text as comma-separated records
 * field by field, and writes records in the same shape. readDataFile reads the file under a size
 * limit, turns each failure into a French UserError naming the file, and passes the bytes to
 * dataFileText, which refuses UTF-16 and chooses between UTF-8 and Windows-1252. TextRecordReader
 * scans lazily: atEnd and take call scan, which parks one field in pending_ until take hands it
 * out. TextRecordWriter quotes strings, leaves numbers bare and ends each record with CR LF.
 */
#include "base/TextRecord.h"

#include <charconv>
#include <cmath>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/RegularFile.h"
#include "base/SystemErrors.h"
#include "base/TextEncoding.h"

namespace ferovia {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Strips only spaces and tabs; CR and LF never reach here inside a line, since scan cuts lines at
// them.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

namespace {

std::string sizeText(std::size_t bytes)
{
    // Picks the largest unit that divides exactly: 1048576 gives "1 Mio", 2048 gives "2 Kio", 1500
    // gives "1500 octets"; 0 divides by both and gives "0 Mio".
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " Mio";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " Kio";
    return std::to_string(bytes) + " octets";
}

// The length of the printable UTF-8 character at the start of text, or 0 when
// its first byte starts none (a control character, a byte that starts no
// well-formed character).
std::size_t printableCharacterLength(std::string_view text)
{
    char32_t code = 0;
    const std::size_t length = utf8CharacterLength(text, code);
    if (length == 0 || code < 0x20 || code == 0x7F) return 0;
    if (code >= 0x80 && code <= 0x9F) return 0;  // C1 control characters
    return length;
}

// The text with each byte that is not part of a printable character written
// as \xNN, cut after at most `characters` characters (then "…").
std::string escaped(std::string_view text, std::size_t characters)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t count = 0;
    while (!text.empty()) {
        // Checked before each character, so text of exactly `characters` characters ends without
        // the ellipsis; with 40, a 41-character name shows 40 and then the ellipsis.
        if (count == characters) return shown + "…";
        std::size_t length = printableCharacterLength(text);
        if (length > 0) {
            shown += text.substr(0, length);
        } else {
            // A byte that starts no printable character is shown alone and counts as one
            // character; the next byte is tried afresh, so each byte of a broken sequence is
            // shown.
            const auto b = static_cast<unsigned char>(text.front());
            length = 1;
            shown += "\\x";
            shown += hex[b >> 4];
            shown += hex[b & 15];
        }
        text.remove_prefix(length);
        ++count;
    }
    return shown;
}

}  // namespace

std::string shownField(std::string_view text)
{
    // Cut at 40 characters, an escaped byte counting as one.
    return escaped(text, 40);
}

std::string printableText(std::string_view text)
{
    return escaped(text, std::string_view::npos);
}

std::string shownFileName(const std::filesystem::path& path)
{
    // Only the file name is escaped and cut; the folder is kept whole, with forward slashes from
    // generic_string.
    const std::string folder = path.parent_path().generic_string();
    const std::string name = shownField(path.filename().string());
    return folder.empty() ? name : folder + "/" + name;
}

std::string lookedInFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    // A relative path is reported against the current directory, not its own parent part; an empty
    // result means current_path failed, and notFoundText then says "dossier courant".
    const std::filesystem::path folder = path.is_absolute() ? path.parent_path() : std::filesystem::current_path(ec);
    if (ec) return {};
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end());
}

std::string notFoundText(const std::filesystem::path& path)
{
    // An absolute path shows only its name, since its folder follows; a relative one shows as
    // given, such as data/f1.txt, with the current folder after it.
    const std::string name = path.is_absolute() ? shownField(path.filename().string()) : shownFileName(path);
    const std::string folder = lookedInFolder(path);
    return guillemets(name) + " est introuvable " +
           (folder.empty() ? std::string("dans le dossier courant") : "dans le dossier " + guillemets(folder));
}

std::string readDataFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    const std::string shown = shownFileName(path);
    const FileReading file = readRegularFile(path, maxBytes);
    // Checked in this order: missing, system error, not a regular file, over the limit; opened
    // tells a failure while reading from one at opening.
    if (file.kind == FileKind::missing) {
        throw UserError("Le fichier " + notFoundText(path) + ".");
    }
    if (file.error) {
        throw UserError("Le fichier « " + shown +
                        (file.opened ? " » n'a pas pu être lu (" : " » ne peut pas être lu (") +
                        systemErrorText(file.error) + ").");
    }
    if (file.kind != FileKind::regular) {
        throw UserError("Le fichier « " + shown + " » ne peut pas être lu (" + notAFileWords(file.kind) + ").");
    }
    if (file.tooLarge) {
        throw UserError("Le fichier « " + shown + " » fait plus de " + sizeText(maxBytes) + " : il est refusé.");
    }
    return dataFileText(file.bytes, shown);
}

std::string dataFileText(std::string_view bytes, const std::string& shownName)
{
    // Both UTF-16 byte-order marks are refused before any decoding; a NUL anywhere is refused
    // below, which also catches UTF-16 saved without a mark.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        throw UserError("Le fichier « " + shownName +
                        " » est écrit en UTF-16 : FEROVIA lit les fichiers en UTF-8 ou en Windows-1252 (ANSI) ; "
                        "enregistrez-le dans l'un de ces codages.");
    }
    if (bytes.find('\0') != std::string_view::npos) {
        throw UserError("Le fichier « " + shownName +
                        " » contient des octets nuls, comme un fichier écrit en UTF-16 : FEROVIA lit les fichiers en "
                        "UTF-8 ou en Windows-1252 (ANSI) ; enregistrez-le dans l'un de ces codages.");
    }
    // A byte-order mark written twice (a file saved again by another editor) is passed over too.
    while (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // The choice holds for the whole file: ASCII passes unchanged, and one bad sequence, as in
    // d\xE9p\xF4t where E9 is followed by p instead of a continuation byte, sends every byte
    // through Windows-1252.
    if (isUtf8(bytes)) return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

TextRecordReader::TextRecordReader(std::string text, std::string fileName)
    : text_(std::move(text)), fileName_(std::move(fileName))
{
}

// Runs until one field is pending or the text is used up; between calls inLine_, column_,
// lineBegin_ and lineEnd_ keep the place in the current line, so fields are taken one at a time
// across calls.
void TextRecordReader::scan() const
{
    // Lines end with CR LF, LF or a lone CR; a blank line holds no field. In a
    // line, fields are separated by commas; a quoted field runs to its
    // closing quote.
    const std::string_view text = text_;
    while (!pending_) {
        if (!inLine_) {
            if (pos_ >= text.size()) return;
            std::size_t end = text.find_first_of("\r\n", pos_);
            if (end == std::string_view::npos) end = text.size();
            lineBegin_ = pos_;
            lineEnd_ = end;
            ++lineNumber_;
            pos_ = end;
            if (pos_ < text.size() && text[pos_] == '\r') ++pos_;
            if (pos_ < text.size() && text[pos_] == '\n') ++pos_;
            // A line of only spaces and tabs is skipped but still counted, so line numbers in
            // messages match the file.
            if (trim(text.substr(lineBegin_, lineEnd_ - lineBegin_)).empty()) continue;
            inLine_ = true;
            column_ = 0;
        }
        const std::string_view line = text.substr(lineBegin_, lineEnd_ - lineBegin_);
        std::size_t i = column_;
        Field field;
        field.line = lineNumber_;
        while (i < line.size() && isBlank(line[i])) ++i;
        // A quoted field keeps its inner text as is, blanks and commas included; the first quote
        // after it closes it, and a missing one runs to the line's end.
        if (i < line.size() && line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) close = line.size();
            field.text = std::string(line.substr(i + 1, close - i - 1));
            field.quoted = true;
            i = close + 1;
            // Anything between the closing quote and the next comma is dropped.
            std::size_t comma = line.find(',', std::min(i, line.size()));
            i = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
        } else {
            std::size_t comma = line.find(',', i);
            std::size_t stop = comma == std::string_view::npos ? line.size() : comma;
            field.text = std::string(trim(line.substr(i, stop - i)));
            i = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
        }
        column_ = i;
        // i past line.size() marks the line's last field. Example: the line "a," gives a with i =
        // 2, equal to the size, so the line stays open and the next scan gives an empty field with
        // i = 3, which ends it.
        if (i > line.size()) inLine_ = false;
        pending_ = std::move(field);
    }
}

bool TextRecordReader::atEnd() const
{
    scan();
    return !pending_;
}

TextRecordReader::Field TextRecordReader::take()
{
    if (atEnd()) {
        throw UserError("Fichier « " + fileName_ + " » : fin du fichier atteinte avant le champ " +
                        std::to_string(fieldNumber()) + ".");
    }
    Field field = std::move(*pending_);
    pending_.reset();
    // Only take counts fields, so readNumber's message numbers this field from next_.
    ++next_;
    return field;
}

std::string TextRecordReader::readString()
{
    return take().text;
}

std::optional<double> parseDecimal(std::string_view text)
{
    text = trim(text);
    // An empty or blank field reads as 0, not as an error.
    if (text.empty()) return 0.0;
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Plain decimal only: digits with at most one decimal point.
    bool digit = false;
    bool point = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a sign or a point with no digit, such as "-" or "."; letters, exponents and a second
    // point were refused above.
    if (!digit) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
    // nearbyint rounds in the default mode: to nearest, halves to even.
    value = std::nearbyint(value);
    // The sign is applied after rounding: "2.5" gives 2, "3.5" gives 4, "-1.5" gives -2.
    return negative ? -value : value;
}

double TextRecordReader::readNumber(double lo, double hi)
{
    const Field field = take();
    std::optional<double> value = parseDecimal(field.text);
    std::string where = "Fichier « " + fileName_ + " », ligne " + std::to_string(field.line) + ", champ " +
                        std::to_string(next_) + " : ";
    if (!value) {
        throw UserError(where + "« " + shownField(field.text) + " » n'est pas un nombre entier.");
    }
    // The range is checked on the rounded value: with hi 32767, the text 32767.4 passes as 32767
    // and 32767.5 is refused as 32768.
    if (*value < lo || *value > hi) {
        throw UserError(where + shownField(field.text) + " doit être compris entre " +
                        std::to_string(static_cast<long long>(lo)) + " et " +
                        std::to_string(static_cast<long long>(hi)) + ".");
    }
    return *value;
}

int16_t TextRecordReader::readInt16()
{
    // The range check makes the cast exact: each accepted value is a whole number within int16_t.
    return static_cast<int16_t>(readNumber(-32768, 32767));
}

int32_t TextRecordReader::readInt32()
{
    return static_cast<int32_t>(readNumber(-2147483648.0, 2147483647.0));
}

void TextRecordWriter::separate()
{
    // Puts a comma before every field but the first of a line; endRecord clears lineStarted_.
    if (lineStarted_) text_ += ',';
    lineStarted_ = true;
}

TextRecordWriter& TextRecordWriter::integer(long long value)
{
    separate();
    text_ += std::to_string(value);
    return *this;
}

TextRecordWriter& TextRecordWriter::string(std::string_view value)
{
    separate();
    // The value goes between quotes as it stands; the reader takes everything up to the next quote
    // as the field.
    text_ += '"';
    text_ += value;
    text_ += '"';
    return *this;
}

TextRecordWriter& TextRecordWriter::empty()
{
    // Writes only the separator, giving an empty field, which readString reads as an empty string
    // and readNumber as 0.
    separate();
    return *this;
}

TextRecordWriter& TextRecordWriter::endRecord()
{
    // The reader accepts this CR LF as it does LF or CR alone.
    text_ += "\r\n";
    lineStarted_ = false;
    return *this;
}

}  // namespace ferovia
