#pragma once
#include <filesystem>
#include <string_view>

namespace ferovia {

// Replaces the file with the given content: writes a temporary file beside it,
// flushes it to disk, then renames it into place, so a crash leaves either the
// old file or the new one, never half of one. Throws UserError on failure,
// leaving the old file untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace ferovia
