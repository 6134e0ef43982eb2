// The manual explains every message the program can show. The messages are
// found in the sources, where they are made: each call that makes one (a
// UserError, a usage error, a message box, a line on standard error) with the
// fixed parts of its text, the string literals of the call. A message with
// variable parts is found in the manual by those fixed parts, all in one entry
// of its tables (a cell of class "msg"), whose next cell says what to do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSources = FEROVIA_SOURCE_DIR;
const char* const kModules[] = {"base", "link", "run", "record", "handset", "tools", "sim", "app"};

// Calls that pass on a text made elsewhere, by a producer found on its own or
// in a message file below: (file, argument of the call).
const std::set<std::pair<std::string, std::string>> kForwarders = {
    {"base/StationLineGuard.cpp", "r.message"},          // its table of refusals
    {"base/widgets/ErrorBoundary.cpp", "window, text"},  // the boundary's text
    {"link/HardwareCommands.cpp", "text"},               // the board's and the SPROG's refusals, joined
    {"record/window/Form2.cpp", "text"},                 // the drops' boundary
    {"record/window/Form2.cpp", "this, text"},
    {"app/cli/LocoAndAccessoryCommands.cpp", "e.what()"},  // a refused number, as a usage error
    {"app/windows/Form1.cpp", "this, text"},
    {"app/windows/HandsetCommandsWindow.cpp", "this, text"},
    // A dead station line, worded by lineLostMessage.
    {"base/qt/QtSerialStationPort.cpp", "lost_"},
    {"tools/InProcessStation.cpp", "lineLostMessage(name_, kLineHungUp)"},
    // The faults of a route, gathered before one of them is thrown.
    {"app/cli/RouteCommand.cpp", "route.faults().front().message"},
    {"run/RouteFiles.cpp", "emptyFileMessage(in.fileName())"},
    {"run/RouteFiles.cpp", "log.faults.front().message"},
    {"run/RouteFiles.cpp", "reading.faults.front().message"},
    {"run/RouteFiles.cpp", "{step, field, frenchSpacing(message), unreadValue}"},
    {"run/RouteFiles.cpp", "stepNumber, k, e.what(), true"},
    {"run/RouteFiles.cpp", "fault.step, fault.field, std::move(fault.message)"},
    {"run/RouteFiles.cpp", "0, -1, emptyFileMessage(fileName)"},
    {"run/RouteFiles.cpp", "number, -1, routeOverCapacityMessage(fileName)"},
    {"run/RouteModel.cpp", "{r + 1, f, rows_[r].unread[f], true}"},  // a number refused as typed
    {"run/RouteModel.cpp", "std::move(fault)"},
    {"record/window/Form2.cpp", "draft.faults().front().message"},  // a draft the run would refuse
    {"app/editors/RouteEditor.cpp", "this, text"},                  // a cell's refused value
};

// Files whose every string literal is a message: tables of messages, and the
// error boundary that words an unexpected failure.
const char* const kMessageFiles[] = {"base/StationLineGuard.cpp", "base/widgets/ErrorBoundary.cpp"};

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source without its comments and preprocessor lines, strings kept, same
// length so that offsets stay.
std::string codeOnly(const std::string& source)
{
    std::string code = source;
    std::size_t i = 0;
    bool lineStart = true;
    while (i < code.size()) {
        char c = code[i];
        if (c == '"' || (c == '\'' && i > 0 && !std::isxdigit(static_cast<unsigned char>(code[i - 1])))) {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == '\\') ++i;
            }
            ++i;
            lineStart = false;
        } else if (code.compare(i, 2, "//") == 0 || (lineStart && c == '#')) {
            while (i < code.size() && code[i] != '\n') code[i++] = ' ';
        } else if (code.compare(i, 2, "/*") == 0) {
            std::size_t end = code.find("*/", i);
            end = end == std::string::npos ? code.size() : end + 2;
            for (; i < end; ++i) {
                if (code[i] != '\n') code[i] = ' ';
            }
        } else {
            if (c == '\n') {
                lineStart = true;
            } else if (c != ' ' && c != '\t') {
                lineStart = false;
            }
            ++i;
        }
    }
    return code;
}

// The text of a string literal's body, its escapes read: \n and \t as spaces.
std::string bodyOf(const std::string& escaped)
{
    std::string text;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\' || i + 1 == escaped.size()) {
            text += escaped[i];
            continue;
        }
        char e = escaped[++i];
        if (e == 'n' || e == 't') {
            text += ' ';
        } else if (e == 'u' && escaped.compare(i + 1, 4, "00A0") == 0) {
            text += ' ';
            i += 4;
        } else {
            text += e;
        }
    }
    return text;
}

// The string literals of code, each run of adjacent ones as one.
std::vector<std::string> literalsOf(const std::string& code)
{
    std::vector<std::string> literals;
    std::size_t afterLast = std::string::npos;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\'') {
            i += code[i + 1] == '\\' ? 3 : 2;
            continue;
        }
        if (code[i] != '"') continue;
        std::size_t end = i + 1;
        while (code[end] != '"') end += code[end] == '\\' ? 2 : 1;
        std::string body = bodyOf(code.substr(i + 1, end - i - 1));
        bool adjacent =
            afterLast != std::string::npos && code.find_first_not_of(" \t\n", afterLast) == i && !literals.empty();
        if (adjacent) {
            literals.back() += body;
        } else {
            literals.push_back(body);
        }
        afterLast = end + 1;
        i = end;
    }
    return literals;
}

// Spaces of every kind as one plain space, around the text none.
std::string normalized(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool space = text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r';
        if (text.compare(i, 2, "\u00A0") == 0) {
            space = true;
            ++i;
        }
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += text[i];
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The fixed parts of a literal: split at Qt's %1, %2 …, stripped of the
// spaces and signs at their ends; a part without two letters in a row says
// nothing and is left out.
std::vector<std::string> fixedParts(const std::string& literal)
{
    static const std::regex placeholder("%[0-9]");
    auto saysSomething = [](const std::string& part) {
        int run = 0;
        for (unsigned char c : part) {
            run = std::isalpha(c) || c >= 0x80 ? run + 1 : 0;
            if (run == 2) return true;
        }
        return false;
    };
    std::vector<std::string> parts;
    std::sregex_token_iterator it(literal.begin(), literal.end(), placeholder, -1), end;
    for (; it != end; ++it) {
        std::string part = normalized(*it);
        const std::string edges = " :;,.!?()\"'";
        for (bool trimmed = true; trimmed;) {
            trimmed = false;
            for (const char* sign : {"«", "»", "…"}) {
                std::string s(sign);
                if (part.starts_with(s)) part.erase(0, s.size()), trimmed = true;
                if (part.ends_with(s)) part.erase(part.size() - s.size()), trimmed = true;
            }
            while (!part.empty() && edges.find(part.front()) != std::string::npos) part.erase(0, 1), trimmed = true;
            while (!part.empty() && edges.find(part.back()) != std::string::npos) part.pop_back(), trimmed = true;
        }
        if (saysSomething(part)) parts.push_back(part);
    }
    return parts;
}

struct Message {
    std::string where;               // file:line
    std::vector<std::string> parts;  // its fixed parts, in order
};

// From the opening parenthesis (or after "std::cerr <<") to the matching
// closing one (or the end of the statement).
std::string argumentAt(const std::string& code, std::size_t start, bool statement)
{
    int depth = 0;
    for (std::size_t i = start; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            for (++i; code[i] != '"'; ++i) {
                if (code[i] == '\\') ++i;
            }
        } else if (c == '\'') {
            i += code[i + 1] == '\\' ? 3 : 2;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0 && !statement) return code.substr(start, i - start);
            --depth;
        } else if (c == ';' && depth <= 0 && statement) {
            return code.substr(start, i - start);
        }
    }
    return code.substr(start);
}

// From after an opening brace to its matching closing one.
std::string bodyAt(const std::string& code, std::size_t start)
{
    int depth = 0;
    for (std::size_t i = start; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            for (++i; code[i] != '"'; ++i) {
                if (code[i] == '\\') ++i;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) return code.substr(start, i - start);
            --depth;
        }
    }
    return code.substr(start);
}

struct Scan {
    std::vector<Message> messages;
    std::vector<std::string> unexplained;  // calls with no text of their own that are not known forwarders
    std::set<std::pair<std::string, std::string>> forwardersSeen;
};

Scan scanSources()
{
    // A call that makes a message; not a declaration, nor a member .message()
    // of another type (an error code's).
    // A fault of a route (log.add, faults.push_back) or its reason (refuse)
    // is a message too, thrown later, and so is a command's usage error; so
    // is what a function named …Message returns.
    static const std::regex producer(
        R"((^|[^\w.>:])(UserError|UsageError|RouteExists|showUserMessage|message|usageError|log\.add|faults\.push_back|refuse)\s*\(|std::cerr\s*<<)");
    static const std::regex composer(R"(std::string\s+(\w+Message)\s*\([^;{)]*\)\s*\{)");
    static const std::regex declaration(R"(^\s*(const\s+)?[\w:<>]+\s*[&*]?\s+[&*]?\w+\s*(,|$))");
    Scan scan;
    for (const char* module : kModules) {
        for (const auto& entry : fs::recursive_directory_iterator(kSources / module)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            const std::string file = fs::relative(path, kSources).generic_string();
            const std::string code = codeOnly(readWhole(path));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), composer); it != std::sregex_iterator();
                 ++it) {
                const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0));
                Message message{file + ":" + (*it)[1].str(), {}};
                for (const std::string& literal : literalsOf(bodyAt(code, open))) {
                    for (std::string& part : fixedParts(literal)) message.parts.push_back(std::move(part));
                }
                if (!message.parts.empty()) scan.messages.push_back(std::move(message));
            }
            for (auto it = std::sregex_iterator(code.begin(), code.end(), producer); it != std::sregex_iterator();
                 ++it) {
                const std::smatch& m = *it;
                const bool statement = !m[2].matched;
                const std::size_t start = static_cast<std::size_t>(m.position(0) + m.length(0));
                const std::string argument = argumentAt(code, start, statement);
                // A call without arguments (a lambda that throws) carries no text.
                if (!statement && (normalized(argument).empty() || std::regex_search(argument, declaration))) continue;
                const std::string where =
                    file + ":" + std::to_string(std::count(code.begin(), code.begin() + m.position(0), '\n') + 1);
                Message message{where, {}};
                for (const std::string& literal : literalsOf(argument)) {
                    for (std::string& part : fixedParts(literal)) message.parts.push_back(std::move(part));
                }
                if (!message.parts.empty()) {
                    scan.messages.push_back(std::move(message));
                } else if (kForwarders.contains({file, normalized(argument)})) {
                    scan.forwardersSeen.insert({file, normalized(argument)});
                } else {
                    scan.unexplained.push_back(where + " : " + normalized(argument));
                }
            }
        }
    }
    for (const char* file : kMessageFiles) {
        const std::string code = codeOnly(readWhole(kSources / file));
        for (const std::string& literal : literalsOf(code)) {
            std::vector<std::string> parts = fixedParts(literal);
            if (!parts.empty()) scan.messages.push_back({file, parts});
        }
    }
    return scan;
}

// An HTML text as it reads: tags dropped, the few entities of the manual
// written out, spaces normalized.
std::string htmlText(const std::string& html)
{
    static const std::regex tag("<[^>]*>");
    std::string text = std::regex_replace(html, tag, "");
    const std::pair<const char*, const char*> entities[] = {{"&nbsp;", " "},  {"&lt;", "<"},    {"&gt;", ">"},
                                                            {"&laquo;", "«"}, {"&raquo;", "»"}, {"&#39;", "'"},
                                                            {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
            text.replace(at, std::strlen(entity), character);
        }
    }
    return normalized(text);
}

struct Entry {
    std::string message;  // as it reads
    std::string advice;   // the next cell: what to do
};

std::vector<Entry> manualEntries()
{
    const std::string html = readWhole(kSources / "app/resources/aide.html");
    const std::string open = "<td class=\"msg\">";
    std::vector<Entry> entries;
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        std::size_t end = html.find("</td>", at);
        std::size_t next = html.find("<td>", end);
        std::size_t nextEnd = html.find("</td>", next);
        if (end == std::string::npos || nextEnd == std::string::npos) break;
        entries.push_back({htmlText(html.substr(at + open.size(), end - at - open.size())),
                           htmlText(html.substr(next + 4, nextEnd - next - 4))});
        at = nextEnd;
    }
    return entries;
}

bool explains(const Entry& entry, const Message& message)
{
    for (const std::string& part : message.parts) {
        if (entry.message.find(part) == std::string::npos) return false;
    }
    return true;
}

TEST(ManualMessages, EveryMessageOfTheProgramIsExplainedInTheManual)
{
    const Scan scan = scanSources();
    EXPECT_THAT(scan.unexplained, ::testing::IsEmpty())
        << "a message whose text is not written at the call: write it there, or list the call as a forwarder";
    for (const auto& forwarder : kForwarders) {
        EXPECT_TRUE(scan.forwardersSeen.contains(forwarder))
            << forwarder.first << " no longer passes on « " << forwarder.second << " »: take it off the list";
    }
    // The scan sees the program's messages, not a handful.
    EXPECT_GT(scan.messages.size(), 120u);
    RecordProperty("messages", static_cast<int>(scan.messages.size()));

    const std::vector<Entry> entries = manualEntries();
    ASSERT_FALSE(entries.empty());
    for (const Message& message : scan.messages) {
        bool found = false;
        for (const Entry& entry : entries) found = found || explains(entry, message);
        std::string parts;
        for (const std::string& part : message.parts) parts += "\n    « " + part + " »";
        EXPECT_TRUE(found) << message.where << " : no entry of the manual holds all of" << parts;
    }
    for (const Entry& entry : entries) {
        EXPECT_GE(std::count(entry.advice.begin(), entry.advice.end(), ' '), 3)
            << "« " << entry.message << " » says nothing of what to do";
    }
}

// The scan itself, on a small source: what it takes as the fixed parts of a
// message, and what it leaves.
TEST(ManualMessages, TheFixedPartsOfAMessageAreItsLiterals)
{
    const std::string code = codeOnly(
        "#include \"base/Errors.h\"\n"
        "// throw UserError(\"commented out\");\n"
        "throw UserError(\"Le fichier « \" + name + \" » contient plus de \" + std::to_string(n) +\n"
        "                \" lignes : il est \"\n"
        "                \"refusé.\");\n");
    EXPECT_EQ(code.find("commented"), std::string::npos);
    EXPECT_EQ(code.find("Errors.h"), std::string::npos);
    std::vector<std::string> parts;
    for (const std::string& literal : literalsOf(code)) {
        for (const std::string& part : fixedParts(literal)) parts.push_back(part);
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"Le fichier", "contient plus de", "lignes : il est refusé"}));
    EXPECT_EQ(fixedParts("Le manuel « %1 » est introuvable\u00A0: voir (%2)."),
              (std::vector<std::string>{"Le manuel", "est introuvable : voir"}));
    EXPECT_EQ(fixedParts(" (état "), (std::vector<std::string>{"état"}));
    EXPECT_TRUE(fixedParts(" : ").empty());
    EXPECT_TRUE(fixedParts("F").empty());
}

}  // namespace
