#pragma once
// The document list: the forms of one folder (*.tvf and *.xls), from which the user picks the
// document to open with a double-click or Enter.

#include <QString>
#include <QWidget>

class QFileSystemModel;
class QListView;

namespace vexa::shell {

class DocumentList : public QWidget {
    Q_OBJECT
public:
    explicit DocumentList(QWidget* parent = nullptr);

    void setFolder(const QString& folder);
    QString folder() const;
    // Selects the file when it lies in the shown folder.
    void selectFile(const QString& path);
    QString selectedFile() const;
    QListView& view() { return *view_; }
    const QFileSystemModel& model() const { return *model_; }

signals:
    void openRequested(const QString& path);
    // The folder's files are listed (they are read in the background).
    void folderLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestOpen(const QModelIndex& index);

    QFileSystemModel* model_;
    QListView* view_;
};

} // namespace vexa::shell
