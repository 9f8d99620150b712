/*
 * Lists the files of one folder that match the two name patterns and turns a double-click or Enter
 * on a row into openRequested with that file's path. setFolder roots both the file system model
 * and the list view at the folder. selectFile and selectedFile map between paths and the view's
 * current index. folderLoaded passes on the model's notice that a folder's contents have been
 * read.
 */
#include "shell/document_list.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

namespace vexa::shell {

DocumentList::DocumentList(QWidget* parent)
    : QWidget(parent), model_(new QFileSystemModel(this)), view_(new QListView(this)) {
    setObjectName(QStringLiteral("documentList"));
    model_->setFilter(QDir::Files);
    model_->setNameFilters({QStringLiteral("*.tvf"), QStringLiteral("*.xls")});
    // Files that do not match are left out rather than shown greyed.
    model_->setNameFilterDisables(false);
    view_->setModel(model_);
    // The filter sees Return and Enter on the view before the view's own key handling does.
    view_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &QListView::doubleClicked, this, &DocumentList::requestOpen);
    connect(model_, &QFileSystemModel::directoryLoaded, this, &DocumentList::folderLoaded);
}

void DocumentList::setFolder(const QString& folder) {
    // setRootPath starts the model reading the folder and returns its index, and the view shows
    // only the children of the index it is rooted at.
    view_->setRootIndex(model_->setRootPath(folder));
}

QString DocumentList::folder() const {
    return model_->rootPath();
}

void DocumentList::selectFile(const QString& path) {
    const QModelIndex index = model_->index(path);
    // A file outside the shown folder is not a child of the view's root, so the selection stays as
    // it was.
    if (index.isValid() && index.parent() == view_->rootIndex())
        view_->setCurrentIndex(index);
}

QString DocumentList::selectedFile() const {
    const QModelIndex index = view_->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

bool DocumentList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            requestOpen(view_->currentIndex());
            // Returning true consumes the key, so the view does not also act on it; this happens
            // even when no row is current.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentList::requestOpen(const QModelIndex& index) {
    if (index.isValid())
        Q_EMIT openRequested(model_->filePath(index));
}

} // namespace vexa::shell
