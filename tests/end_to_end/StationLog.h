#pragma once
// What the simulated station's log says it received: one "reçu : N" line per
// byte, in order.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace ferovia::test {

inline std::vector<int> receivedBytes(const std::string& log)
{
    static const std::regex line(R"(^\s*[0-9]+\.[0-9]+ reçu : ([0-9]+)\s*$)");
    std::vector<int> bytes;
    std::istringstream in(log);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (std::regex_match(text, m, line)) bytes.push_back(std::stoi(m[1]));
    }
    return bytes;
}

}  // namespace ferovia::test
