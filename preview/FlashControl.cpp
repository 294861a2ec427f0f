/*
 * Hosts a separately loaded movie player inside a widget. The saved state stays raw bytes until
 * activation, which parses it, adds the host's settings and adopts the player's window. From then
 * on that window follows the widget's size.
 */
#include "FlashControl.h"

#include "OleError.h"
#include "PlayerInterface.h"
#include "PlayerLocator.h"
#include "SavedState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

FlashControl::FlashControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    player_ = PlayerLocator::load(QString::fromLatin1(classId))->create();
    if (!player_) {
        throw EOleSysError(EOleSysError::noInterface);
    }
}

FlashControl::~FlashControl() {
    if (player_) {
        // Runs before QWidget's destructor deletes the remaining child widgets.
        player_->close();
    }
}

void FlashControl::setSavedStateResource(const QString& resource) {
    savedStateResource_ = resource;
    QFile file(resource);
    // The extra byte keeps an oversized block distinguishable from one exactly at the limit, while
    // bounding the read. A file that can't be opened leaves the state empty.
    savedState_ = file.open(QIODevice::ReadOnly) ? file.read(SavedState::maximumSize + 1)
                                                 : QByteArray();
}

void FlashControl::activate() {
    if (isActive()) {
        return;
    }
    QVariantMap state = SavedState::parse(savedState_).properties();
    // insert() replaces an equal key, so these two values win over the saved block's.
    state.insert(QStringLiteral("MovieFile"), movieFile());
    state.insert(QStringLiteral("Sound"), QSettings().value(QStringLiteral("Preview/Sound"), true));
    if (!player_->load(state)) {
        throw EOleError(u"OLE control activation failed");
    }
    QWidget* window = player_->activate(this);
    if (!window) {
        throw EOleError(u"Could not obtain OLE control window handle");
    }
    // Set only after both steps succeed, so a throw leaves the control inactive and a later call
    // starts over.
    playerWindow_ = window;
    playerWindow_->setGeometry(rect());
    playerWindow_->show();
}

QString FlashControl::movieFile() {
    const QString movie = QStringLiteral("flash檔案/mation.swf");
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QString fallback = programFolder.filePath(movie);
    if (!QFileInfo::exists(fallback)) {
        // The installed program: its data folder, found from the executable's folder.
        const QString installed = QDir::cleanPath(
            programFolder.filePath(QStringLiteral(QUVANTEL_DATA_FROM_BIN "/") + movie));
        if (QFileInfo::exists(installed)) {
            fallback = installed;
        }
    }
    // Neither path need exist: the setting is returned unchecked, and so is the first fallback.
    return QSettings().value(QStringLiteral("Preview/Movie"), fallback).toString();
}

void FlashControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (playerWindow_) {
        playerWindow_->setGeometry(rect());
    }
}
