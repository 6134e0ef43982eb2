/*
 * Keeps one QSoundEffect per absolute path, made and given its source at the first play, then
 * reused.
 */
#include "base/qt/QtSoundPlayer.h"

#include <QUrl>

namespace ferovia {

void QtSoundPlayer::play(const std::filesystem::path& wavFile)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(wavFile, ec);
    if (ec || !std::filesystem::exists(full, ec)) return;
    // A new path gets an empty pointer here, filled just below.
    auto& effect = effects_[full];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(full.string())));
    }
    effect->play();
}

}  // namespace ferovia
