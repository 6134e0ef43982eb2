/*
 * Turns script text into rules line by line: each non-blank line is split into words, given to
 * ruleOf, and stamped with its line number from 1. The first failure is rethrown with the source
 * name and line in front of its reason. readStationScript reads the file under the data-file
 * limits before parsing, and parseCodeLine uses the same word splitting and byte check for codes
 * typed by the user.
 */
#include "tools/StationScript.h"

#include <charconv>
#include <cmath>

#include "base/Errors.h"
#include "base/RegularFile.h"
#include "base/SystemErrors.h"
#include "base/TextRecord.h"

namespace ferovia {

namespace {

// Words of a line, split at spaces, tabs and commas, comment removed.
std::vector<std::string> wordsOf(std::string_view line)
{
    // A '#' anywhere on the line cuts off the rest, even right after a code.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // "after 5,1 112 send 7" gives after, 5, 1, 112, send, 7; '\r' counts as a separator so
        // CRLF files parse.
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Used only for the decimal-comma hint, not to read a value.
bool isNumber(const std::string& word)
{
    double value;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

uint8_t codeOf(const std::string& word)
{
    int value = -1;
    // A leading '+', spaces or "0x10" leave end short of the word or fail, and are refused; "256"
    // and "-1" fail the range check.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > 255) {
        throw UserError("« " + word + " » n'est pas un code de 0 à 255");
    }
    return static_cast<uint8_t>(value);
}

double secondsOf(const std::string& word)
{
    double value = -1;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars accepts "inf", "nan" and exponents such as "1e3"; isfinite refuses the first two,
    // the sign check refuses negatives.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value < 0) {
        throw UserError("« " + word + " » n'est pas un nombre de secondes positif (exemple : 2.5)");
    }
    return value;
}

bool isKeyword(const std::string& word)
{
    return word == "wait" || word == "send" || word == "exit";
}

// The rule of one line's words; throws UserError with the reason alone.
ScriptRule ruleOf(const std::vector<std::string>& words)
{
    ScriptRule rule;
    // words[0] is the rule's keyword, so reading starts at 1; next() looks at the current word
    // without moving on, and the caller never passes an empty line.
    size_t i = 1;
    auto next = [&]() -> const std::string* { return i < words.size() ? &words[i] : nullptr; };

    if (words[0] == "at") {
        if (!next()) throw UserError("« at » attend un nombre de secondes depuis le départ");
        rule.seconds = secondsOf(words[i++]);
    } else if (words[0] == "after") {
        // "open" is recognized only right after "after"; otherwise the words are read as trigger
        // codes.
        if (next() && *next() == "open") {
            rule.trigger = ScriptRule::Trigger::AfterOpen;
            ++i;
        } else {
            rule.trigger = ScriptRule::Trigger::AfterBytes;
            while (next() && !isKeyword(*next())) rule.received.push_back(codeOf(words[i++]));
            if (rule.received.empty()) {
                throw UserError(
                    "« after » attend les codes reçus qui déclenchent la règle (exemple : 5,1,112) "
                    "ou « open »");
            }
        }
        // Without wait, seconds stays 0 and the action is due at the trigger's own time.
        if (next() && *next() == "wait") {
            ++i;
            if (!next()) throw UserError("« wait » attend un nombre de secondes");
            rule.seconds = secondsOf(words[i++]);
        }
    } else {
        throw UserError("« " + words[0] + " » inconnu : une règle commence par « at » ou « after »");
    }

    if (!next()) throw UserError("il manque la fin de la règle : « send CODES » ou « exit »");
    const std::string& action = words[i++];
    if (action == "exit") {
        rule.exit = true;
        if (next()) throw UserError("rien ne suit « exit » (trouvé « " + *next() + " »)");
    } else if (action == "send") {
        while (next()) rule.send.push_back(codeOf(words[i++]));
        if (rule.send.empty()) throw UserError("« send » attend au moins un code de 0 à 255");
    } else if (action == "wait") {
        throw UserError("« wait » ne va qu'avec « after » ; « at » donne déjà l'instant");
    } else {
        // "at 2,5 send 1" splits into at, 2, 5, send, 1, so "5" stands where the action is
        // expected and the hint about the point is added.
        const bool decimalComma = words[0] == "at" && isNumber(action);
        throw UserError("« " + action + " » inattendu : attendu « send » ou « exit »" +
                        (decimalComma ? " (les secondes s'écrivent avec un point : 2.5)" : ""));
    }
    return rule;
}

}  // namespace

std::vector<ScriptRule> parseStationScript(std::string_view text, const std::string& sourceName)
{
    std::vector<ScriptRule> rules;
    int lineNumber = 0;
    // A last line without '\n' is still parsed; a final '\n' leaves the text empty and ends the
    // loop without an extra line.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment-only lines are counted too, so the numbers match the file.
        ++lineNumber;
        std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        try {
            ScriptRule rule = ruleOf(words);
            rule.line = lineNumber;
            rules.push_back(std::move(rule));
        } catch (const UserError& e) {
            throw UserError("Script « " + sourceName + " », ligne " + std::to_string(lineNumber) + " : " + e.what() +
                            ".");
        }
    }
    return rules;
}

std::vector<ScriptRule> readStationScript(const std::filesystem::path& file)
{
    // Read as a data file: a FIFO or a device is refused, never waited on.
    const FileReading read = readRegularFile(file, kMaxDataFileBytes);
    // A missing file gets its own message, before the other faults are checked.
    if (read.kind == FileKind::missing) throw UserError("Le script " + notFoundText(file) + ".");
    std::string why;
    if (read.error) {
        why = systemErrorText(read.error);
    } else if (read.kind != FileKind::regular) {
        why = notAFileWords(read.kind);
    } else if (read.tooLarge) {
        why = "plus de 1 Mio";
    }
    if (!why.empty()) throw UserError("Impossible de lire le script « " + file.string() + " » (" + why + ").");
    return parseStationScript(dataFileText(read.bytes, file.string()), file.string());
}

std::vector<uint8_t> parseCodeLine(std::string_view line)
{
    std::vector<uint8_t> codes;
    // An empty or comment-only line gives no codes and throws nothing.
    for (const std::string& word : wordsOf(line)) codes.push_back(codeOf(word));
    return codes;
}

}  // namespace ferovia
