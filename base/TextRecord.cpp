#include "base/TextRecord.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/Errors.h"

namespace ferovia {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string readDataFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw UserError("Le fichier « " + path.generic_string() + " » est introuvable.");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec)) {
        throw UserError("Le fichier « " + path.generic_string() + " » ne peut pas être lu.");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw UserError("Le fichier « " + path.generic_string() + " » n'a pas pu être lu.");
    }
    return text.str();
}

TextRecordReader::TextRecordReader(std::string_view text, std::string fileName) : fileName_(std::move(fileName))
{
    // Split into lines (CR LF, LF or a lone CR), then each non-blank line into
    // comma-separated fields; a quoted field runs to its closing quote.
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        if (trim(line).empty()) continue;
        std::size_t i = 0;
        while (true) {
            Field field;
            field.line = lineNo;
            while (i < line.size() && isBlank(line[i])) ++i;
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
            fields_.push_back(std::move(field));
            if (i > line.size()) break;
        }
    }
}

const TextRecordReader::Field& TextRecordReader::take()
{
    if (atEnd()) {
        throw UserError("Fichier « " + fileName_ + " » : fin du fichier atteinte avant le champ " +
                        std::to_string(fieldNumber()) + ".");
    }
    return fields_[next_++];
}

std::string TextRecordReader::readString()
{
    return take().text;
}

std::optional<double> parseDecimal(std::string_view text)
{
    text = trim(text);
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
    if (!digit) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
    // nearbyint rounds in the default mode: to nearest, halves to even.
    value = std::nearbyint(value);
    return negative ? -value : value;
}

double TextRecordReader::readNumber(double lo, double hi, const char* range)
{
    const Field& field = take();
    std::optional<double> value = parseDecimal(field.text);
    std::string where = "Fichier « " + fileName_ + " », ligne " + std::to_string(field.line) + ", champ " +
                        std::to_string(next_) + " : ";
    if (!value) {
        throw UserError(where + "« " + field.text + " » n'est pas un nombre entier.");
    }
    if (*value < lo || *value > hi) {
        throw UserError(where + field.text + " sort des limites (" + range + ").");
    }
    return *value;
}

int16_t TextRecordReader::readInt16()
{
    return static_cast<int16_t>(readNumber(-32768, 32767, "-32768 à 32767"));
}

int32_t TextRecordReader::readInt32()
{
    return static_cast<int32_t>(readNumber(-2147483648.0, 2147483647.0, "entier 32 bits"));
}

void TextRecordWriter::separate()
{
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
    text_ += '"';
    text_ += value;
    text_ += '"';
    return *this;
}

TextRecordWriter& TextRecordWriter::empty()
{
    separate();
    return *this;
}

TextRecordWriter& TextRecordWriter::endRecord()
{
    text_ += "\r\n";
    lineStarted_ = false;
    return *this;
}

}  // namespace ferovia
