#pragma once
// The font picker: the popover in which the user chooses a font family. It
// lists the font store's families, each name drawn in its own typeface
// (the store's small preview faces, fetched lazily for the rows drawn),
// with a search field and a category menu; with no search and "All fonts"
// the recently used families come first (setting "recentFonts", most
// recent first, at most 6).
//
// Moving through the list (arrow keys in the search field, or selecting a
// row) applies each family at once through onPick, so the text previews
// it; Return or a click picks a family and remembers it among the recent
// ones (Return also closes). A family browsed to and not picked is
// remembered when the popover closes.

#include "platform/NotificationCenter.h"
#include "text/FontFamily.h"
#include "ui/InputEvents.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QListView;
class QModelIndex;
class QWidget;

namespace kestrova {

class FontStore;
class Popover;

class FontPicker : public QObject, public InputHandler {
    Q_OBJECT
public:
    // The category menu's titles, which are also the category values
    // matched; index 0 ("All fonts") filters nothing.
    static const QStringList& categories();
    // The recent families as stored, most recent first.
    static QStringList recentFonts();

    // Uses `store`, or the shared font store when null.
    explicit FontPicker(FontStore* store = nullptr);
    ~FontPicker() override;

    // Receives each family to apply.
    std::function<void(const QString&)> onPick;

    // Opens the popover beside `anchor` with `current` as the chosen family
    // and its row selected (a recent row when it is among them).
    void show(QWidget* anchor, const QString& current);
    // The popover while it is open, else null.
    Popover* popover() const;
    void close();

    // Rebuilds the rows from the search text and the category, and clears
    // the selection.
    void filter();
    // Moves the selection by n rows (positive: down) and applies the family.
    void step(int n);
    // A click on a row: picks its family; the popover stays open.
    void clickRow(int row);

    // Return, Up and Down from the search field.
    bool keyEvent(const KeyEvent& e) override;

    // State and parts, for the owner's layout and for tests.
    QWidget* view() const { return view_; }
    QLineEdit* search() const { return search_; }
    QComboBox* category() const { return category_; }
    QListView* table() const { return table_; }
    const QList<FontFamily>& rows() const { return rows_; }
    const QSet<int>& dividers() const { return dividers_; }
    const QString& current() const { return current_; }
    const std::optional<QString>& tried() const { return tried_; }
    // The selected row, or -1.
    int selectedRow() const;
    // Times a row was reloaded because its preview arrived.
    int previewReloads() const { return previewReloads_; }

    FontStore& store() const { return *store_; }

private:
    class Model;
    class RowDelegate;

    void selectionChanged();
    void selectRow(int row);
    void pick(const QString& name);
    void remember(const QString& name);
    void previewArrived(const QString& family);
    void popoverClosed();

    FontStore* store_;
    QPointer<QWidget> view_;
    QLineEdit* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QListView* table_ = nullptr;
    Model* model_ = nullptr;
    RowDelegate* delegate_ = nullptr;
    QPointer<Popover> popover_;
    bool open_ = false;
    QList<FontFamily> rows_;
    QSet<int> dividers_;
    QString current_;
    std::optional<QString> tried_;
    int previewReloads_ = 0;
    // Owned by the view.
    InputAdapter* input_ = nullptr;
    ObserverToken previewObserver_;
};

} // namespace kestrova
