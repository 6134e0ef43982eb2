// The map of the sources (docs/architecture.md) against the sources: its
// table "Who includes whom" lists, for every folder of the program, the other
// folders whose headers it includes, and the sources must include exactly
// those. A folder is a module; a file belongs to the folder it lies in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSources = FEROVIA_SOURCE_DIR;
const char* const kTopFolders[] = {"base", "link", "run", "record", "handset", "tools", "sim", "app"};

using Graph = std::map<std::string, std::set<std::string>>;

std::string join(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "(rien)" : text;
}

// Every folder that holds a source, with the folders its includes name.
Graph includesOfTheSources()
{
    const std::regex include(R"(^\s*#\s*include\s+"([^"]+)/[^/"]+")");
    Graph graph;
    for (const char* top : kTopFolders) {
        for (const auto& entry : fs::recursive_directory_iterator(kSources / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string folder = entry.path().parent_path().lexically_relative(kSources).generic_string();
            std::set<std::string>& reached = graph[folder];
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (std::regex_search(line, m, include) && m[1] != folder) reached.insert(m[1]);
            }
        }
    }
    return graph;
}

// The rows of the map's table: | `folder/` | `a/`, `b/` |.
Graph includesOfTheMap()
{
    std::ifstream in(kSources / "docs/architecture.md");
    std::string line;
    while (std::getline(in, line) && line != "## Who includes whom") {
    }
    const std::regex name("`([a-z/]+)/`");
    Graph graph;
    while (std::getline(in, line) && !line.starts_with("## ")) {
        if (!line.starts_with("| `")) continue;
        const std::size_t cellEnd = line.find('|', 1);
        std::smatch m;
        std::string first = line.substr(0, cellEnd);
        if (!std::regex_search(first, m, name)) continue;
        std::set<std::string>& reached = graph[m[1]];
        std::string rest = line.substr(cellEnd);
        for (std::sregex_iterator it(rest.begin(), rest.end(), name), end; it != end; ++it) reached.insert((*it)[1]);
    }
    return graph;
}

TEST(ArchitectureMap, ListsExactlyTheIncludesOfEveryFolder)
{
    const Graph sources = includesOfTheSources();
    const Graph map = includesOfTheMap();
    ASSERT_FALSE(map.empty()) << "no table \"## Who includes whom\" in docs/architecture.md";
    for (const auto& [folder, reached] : sources) {
        auto row = map.find(folder);
        if (row == map.end()) {
            ADD_FAILURE() << folder << "/ is missing from the map (it includes " << join(reached) << ")";
            continue;
        }
        EXPECT_EQ(join(row->second), join(reached)) << "the map's row of " << folder << "/";
    }
    for (const auto& [folder, reached] : map) {
        EXPECT_TRUE(sources.count(folder)) << "the map names " << folder << "/, which holds no source";
    }
}

}  // namespace
