/*
 * Lets the user choose a font family from a searchable list in a popover. Search text and category
 * feed filter(), which rebuilds the shared rows_ and dividers_; the model and the row delegate
 * read these straight from the picker, so the model must be reset after each rebuild. Moving the
 * selection reports a family through onPick at once, while a click or Return also records it among
 * the recent fonts. Rows draw names from preview faces, and a notification repaints a row when its
 * face arrives.
 */
#include "ui/FontPicker.h"

#include "text/FontStore.h"
#include "ui/Popover.h"
#include "ui/Theme.h"

#include <QAbstractListModel>
#include <QCache>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QString recentSetting = QStringLiteral("recentFonts");
constexpr int maxRecent = 6;
constexpr int rowHeight = 36;
// Pixel size of the names drawn in their own typeface.
constexpr double previewSize = 18;

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont f = Theme::sized(Theme::font(), size);
    f.setWeight(weight);
    return f;
}

} // namespace

// The rows as a list model: one item per row, the family name as its text.
class FontPicker::Model : public QAbstractListModel {
public:
    explicit Model(FontPicker* picker) : picker_(picker) {}
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(picker_->rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.row() >= picker_->rows_.size()) return {};
        return picker_->rows_[index.row()].name;
    }
    // Call this after rows_ has been replaced. The reset makes the view drop its old indexes and
    // ask for the row count again.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // The repaint this triggers asks the store for the preview again, which is how a name changes
    // from the interface font to its own typeface.
    void rowChanged(int row) {
        const QModelIndex i = index(row, 0);
        emit dataChanged(i, i);
    }

private:
    FontPicker* picker_;
};

// Draws one row: check mark, the name in its preview typeface (the
// interface font until the preview is there), the category, the divider,
// and the hover and selection backgrounds.
class FontPicker::RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(FontPicker* picker) : picker_(picker) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {280, rowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        if (row < 0 || row >= picker_->rows_.size()) return;
        const FontFamily& family = picker_->rows_[row];
        const QRectF r = option.rect;
        p->save();
        // Selection wins over hover, so a selected row does not change colour under the pointer.
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, Theme::rowSelected().resolve());
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, Theme::rowHover().resolve());
        // From here on coordinates are relative to the row's top left corner; restore() undoes the
        // shift for the next row.
        p->translate(r.topLeft());
        const double w = r.width(), h = r.height(), m = h / 2;
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);

        // The comparison is by name, so a family listed both among the recent fonts and in the
        // main list shows the check mark twice.
        if (family.name == picker_->current_) {
            p->setFont(systemFont(12, QFont::DemiBold));
            p->setPen(Theme::accent().resolve());
            p->drawText(QRectF(10, m - 8, 18, 16), Qt::AlignLeft | Qt::AlignTop,
                        QString(QChar(0x2713)));
        }

        // 28 points at the left hold the check mark and 76 at the right the category. A row 300
        // wide leaves 300 - 104 = 196 for the name; a row narrower than 104 gives 0, not a
        // negative width.
        const double boxWidth = std::max(0.0, w - 76 - 28);
        if (const QImage* name =
                nameImage(family.name, boxWidth, p->device()->devicePixelRatioF())) {
            // The picture's baseline lies 26 points below its top, so this puts the baseline 6
            // points below the row's middle. With a 36 point row the picture runs from 18 + 6 - 26
            // = -2 to 38, two points past the row at both ends.
            p->drawImage(QPointF(28, m + 6 - 26), *name);
        } else {
            p->setFont(systemFont(13));
            p->setPen(Theme::secondary().resolve());
            p->drawText(QRectF(28, m - 8, std::max(0.0, w - 76 - 28), 20),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, family.name);
        }

        p->setFont(systemFont(10));
        p->setPen(Theme::tertiary().resolve());
        p->drawText(QRectF(0, m - 6, w - 12, 14), Qt::AlignRight | Qt::AlignTop, family.category);

        // The line belongs to the bottom edge of the row above the gap, so dividers_ holds the
        // index of the last row of a group.
        if (picker_->dividers_.contains(row))
            p->fillRect(QRectF(0, h - 1, w, 1), Theme::hairline().resolve());
        p->restore();
    }

    // The family's name as outlines of its preview face at the row's size,
    // origin on the baseline; asking the store starts the preview's download
    // when it is not at hand. Outlines come from the face the store already
    // holds, so no second font engine parses it.
    const QPainterPath* namePath(const QString& name) const {
        // Only finished paths are kept. A missing face returns null without an entry, so the next
        // paint asks the store again.
        if (const auto it = names_.constFind(name); it != names_.constEnd()) return &*it;
        const FontFacePtr face = picker_->store_->preview(name);
        if (!face || face->unitsPerEm() <= 0) return nullptr;
        // Turns font units into points: with 1000 units per em the scale is 0.018, and an advance
        // of 600 units moves x by 10.8 points.
        const double scale = previewSize / face->unitsPerEm();
        QPainterPath path;
        double x = 0;
        // UCS-4 makes a character outside the basic plane one code point instead of two
        // surrogates. Glyphs are placed by their advances alone, without kerning or shaping.
        for (const char32_t c : name.toUcs4()) {
            const std::uint32_t glyph = face->glyphForCodePoint(c);
            QPainterPath outline = face->glyphPath(glyph, scale).toQPainterPath();
            outline.translate(x, 0);
            path.addPath(outline);
            x += face->advance(glyph) * scale;
        }
        return &*names_.insert(name, path);
    }

    // The name filled in the text colour into a picture of its box (26
    // points above the baseline to 14 below, `width` wide), drawn once and
    // kept while the colour, width and pixel density stay: scrolling then
    // copies pictures instead of filling outlines again.
    const QImage* nameImage(const QString& name, double width, double dpr) const {
        const QColor colour = Theme::text().resolve();
        // The cache holds one picture per name, so a new colour, width or pixel density replaces
        // the old picture instead of adding a second one.
        if (NameImage* cached = images_.object(name))
            if (cached->colour == colour && cached->width == width &&
                cached->image.devicePixelRatio() == dpr)
                return &cached->image;
        const QPainterPath* path = namePath(name);
        if (!path) return nullptr;
        // In device pixels: a box 196 wide at density 2 gives 392 by 80. The width is at least 1
        // because a QImage of zero width is null and cannot be painted on.
        const QSize size(std::max(1, int(std::ceil(width * dpr))), int(std::ceil(40 * dpr)));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter below works in points, so the path needs no scaling of
        // its own.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, 26);
        painter.fillPath(*path, colour);
        painter.end();
        auto* entry = new NameImage{image, colour, width};
        // 392 by 80 pixels of 4 bytes are 125440 bytes, a cost of 122; about 134 such pictures fit
        // in the cache.
        const qsizetype cost = image.sizeInBytes() / 1024;
        // The cache owns the entry from here on. It deletes an entry costing more than the whole
        // limit at once and returns false, so the entry must not be touched afterwards; the caller
        // then falls back to plain text.
        if (!images_.insert(name, entry, cost)) return nullptr;
        // The pointer is good until a later insert evicts or replaces the entry: draw with it at
        // once and do not keep it.
        return &images_.object(name)->image;
    }

private:
    FontPicker* picker_;
    mutable QHash<QString, QPainterPath> names_;
    struct NameImage {
        QImage image;
        QColor colour;
        double width;
    };
    // At most about 16 MB of pictures (costs in kilobytes).
    mutable QCache<QString, NameImage> images_{16 * 1024};
};

// The first entry stands for no category filter, and filter() relies on its place at index 0. The
// others are compared exactly with FontFamily::category, so their spelling must match the store's.
const QStringList& FontPicker::categories() {
    static const QStringList list = {QStringLiteral("All fonts"),  displayFamilyCategory,
                                     QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                                     QStringLiteral("Display"),    QStringLiteral("Handwriting"),
                                     QStringLiteral("Monospace")};
    return list;
}

// Newest first. A stored name may be unknown to the store in use; filter() skips such names.
QStringList FontPicker::recentFonts() {
    return QSettings().value(recentSetting).toStringList();
}

FontPicker::FontPicker(FontStore* store) : store_(store ? store : &FontStore::shared()) {
    auto* root = new QWidget;
    view_ = root;
    root->setFixedSize(300, 440);

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search fonts"));
    search_->setFont(Theme::font());
    search_->setClearButtonEnabled(true);

    category_ = new QComboBox;
    category_->addItems(categories());
    category_->setFont(Theme::font());
    // Neither the combo box nor the list takes the focus, so the keyboard stays with the search
    // input while the user clicks around.
    category_->setFocusPolicy(Qt::NoFocus);

    model_ = new Model(this);
    delegate_ = new RowDelegate(this);
    table_ = new QListView;
    // setModel() and setItemDelegate() take no ownership; as children of the table both are
    // deleted with it.
    model_->setParent(table_);
    delegate_->setParent(table_);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setUniformItemSizes(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking and the hover attribute the rows would not get the State_MouseOver that the
    // delegate paints.
    table_->setMouseTracking(true);
    table_->viewport()->setAttribute(Qt::WA_Hover);
    table_->viewport()->setAutoFillBackground(false);
    table_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    top->addWidget(search_, 1);
    top->addWidget(category_, 0);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(8);
    auto* topBox = new QHBoxLayout;
    topBox->setContentsMargins(10, 0, 10, 0);
    topBox->addLayout(top);
    column->addLayout(topBox);
    column->addWidget(table_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    // activated comes from the user's choice only, not from changes made in code.
    connect(category_, &QComboBox::activated, this, [this] { filter(); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    // The press has already moved the selection and reported the family through
    // selectionChanged(); the click that follows makes it a recent font.
    connect(table_, &QListView::clicked, this, [this](const QModelIndex& i) { clickRow(i.row()); });

    input_ = new InputAdapter(root, this);
    input_->watch(search_);

    popover_ = new Popover(root);
    // The callbacks hold a guarded pointer, so one that runs after the picker is gone does
    // nothing.
    QPointer<FontPicker> self(this);
    popover_->onClose = [self] {
        if (self) self->popoverClosed();
    };

    previewObserver_ =
        ObserverToken(Notifications::previewFontLoaded, nullptr, [self](const Notification& n) {
            if (self && n.value.typeId() == QMetaType::QString)
                self->previewArrived(n.value.toString());
        });
}

// The order matters: first no preview may reach the picker any more, then onClose is cleared so
// that deleting an open popover does not call popoverClosed() on a picker being destroyed.
FontPicker::~FontPicker() {
    previewObserver_.reset();
    if (popover_) {
        popover_->onClose = nullptr;
        delete popover_.data();
    }
    delete view_.data();
}

void FontPicker::filter() {
    const QString query = search_->text().trimmed().toLower();
    const int categoryIndex = category_->currentIndex();
    // Index 0 is the entry for all fonts and -1 means nothing is chosen; both leave the category
    // open.
    const QString wanted = categoryIndex < 1 ? QString() : categories().value(categoryIndex);

    QList<FontFamily> list;
    for (const FontFamily& f : store_->families())
        if ((wanted.isEmpty() || f.category == wanted) &&
            (query.isEmpty() || f.name.toLower().contains(query)))
            list.append(f);
    // Names starting with the query come first; the stable sort keeps the store's order within
    // both groups. For "mo", Monoton moves ahead of Roboto Mono.
    if (!query.isEmpty())
        std::stable_sort(list.begin(), list.end(), [&](const FontFamily& a, const FontFamily& b) {
            return a.name.toLower().startsWith(query) && !b.name.toLower().startsWith(query);
        });

    dividers_.clear();
    // Recent fonts and dividers appear only in the unfiltered list. Recent families are repeated
    // there: they keep their place in the main list too.
    if (query.isEmpty() && wanted.isEmpty()) {
        QList<FontFamily> recent;
        for (const QString& name : recentFonts())
            if (const auto it = store_->byName().constFind(name.toLower());
                it != store_->byName().constEnd())
                recent.append(*it);
        if (!recent.isEmpty()) dividers_.insert(int(recent.size()) - 1);
        // Counting gives the group's end only because the store is expected to list this category
        // first. With 3 recent fonts and 4 such families the lines go under rows 2 and 6. If none
        // or all of the families belong to it, there is nothing to divide.
        const auto display = std::count_if(list.begin(), list.end(), [](const FontFamily& f) {
            return f.category == displayFamilyCategory;
        });
        if (display >= 1 && display < list.size())
            dividers_.insert(int(recent.size() + display) - 1);
        rows_ = recent + list;
    } else {
        rows_ = list;
    }
    model_->reset();
    table_->selectionModel()->clearSelection();
}

int FontPicker::selectedRow() const {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Selecting has the effect of a choice: it runs selectionChanged(), which reports the family
// unless it is already current. The current index is moved with NoUpdate so that it leaves the
// selection alone.
void FontPicker::selectRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    table_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table_->scrollTo(index);
}

void FontPicker::step(int n) {
    if (rows_.isEmpty()) return;
    const int selected = selectedRow();
    int row;
    // Without a selection, Down starts at the first row and Up at the last. Otherwise the step
    // stops at the ends without wrapping: in 10 rows, Down on row 9 stays on row 9.
    if (selected < 0)
        row = n >= 1 ? 0 : int(rows_.size()) - 1;
    else
        row = std::clamp(selected + n, 0, int(rows_.size()) - 1);
    selectRow(row);
}

void FontPicker::selectionChanged() {
    const int row = selectedRow();
    if (row < 0 || row >= rows_.size()) return;
    const QString name = rows_[row].name;
    // This keeps show() from reporting the family it was given, and a move between two rows of the
    // same family from reporting it twice.
    if (name == current_) return;
    current_ = name;
    tried_ = name;
    if (onPick) onPick(name);
    // The check mark leaves one family's rows for another's, so more than the selected row has to
    // be redrawn.
    table_->viewport()->update();
}

void FontPicker::clickRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    pick(rows_[row].name);
}

void FontPicker::pick(const QString& name) {
    // After a press that moved the selection the name is already current, so onPick does not run a
    // second time for the same click.
    if (name != current_) {
        current_ = name;
        if (onPick) onPick(name);
    }
    remember(name);
    table_->viewport()->update();
}

void FontPicker::remember(const QString& name) {
    tried_.reset();
    QStringList recent = recentFonts();
    // Removing the name first keeps it in the list once: picking the fourth of six moves it to the
    // front and the count stays six, while a new name pushes out the oldest.
    recent.removeAll(name);
    recent.prepend(name);
    while (recent.size() > maxRecent)
        recent.removeLast();
    QSettings().setValue(recentSetting, recent);
}

bool FontPicker::keyEvent(const KeyEvent& e) {
    if (e.kind != KeyEvent::Kind::press) return false;
    switch (e.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!rows_.isEmpty()) {
            const int row = selectedRow();
            // With no row selected, Return takes the first one, so typing a query and pressing
            // Return picks the best match. An empty list picks nothing and just closes.
            pick(rows_[row < 0 ? 0 : row].name);
        }
        close();
        return true;
    }
    case Qt::Key_Down:
        step(1);
        return true;
    case Qt::Key_Up:
        step(-1);
        return true;
    default:
        return false;
    }
}

void FontPicker::previewArrived(const QString& family) {
    const int count = model_->rowCount(QModelIndex());
    // The loop does not stop at the first match, since the family may stand among the recent fonts
    // and in the main list.
    for (int row = 0; row < std::min(count, int(rows_.size())); ++row)
        if (rows_[row].name == family) {
            model_->rowChanged(row);
            ++previewReloads_;
        }
}

// current_ must be set before a row is selected, or selecting it would report the family as a new
// pick. The first match is selected, which is the recent font's row if there is one. When the
// search text or category still in the inputs hides the family, no row is selected.
void FontPicker::show(QWidget* anchor, const QString& current) {
    current_ = current;
    filter();
    open_ = true;
    popover_->showBeside(anchor);
    search_->setFocus(Qt::PopupFocusReason);
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_[row].name == current_) {
            selectRow(row);
            break;
        }
}

// The popover object exists while the picker is closed too; callers see it only while it is open.
Popover* FontPicker::popover() const {
    return open_ ? popover_.data() : nullptr;
}

// open_ is left as it is here; popoverClosed() clears it, so closing from elsewhere takes the same
// path.
void FontPicker::close() {
    if (open_ && popover_) popover_->close();
}

void FontPicker::popoverClosed() {
    // A further close notice after the first is ignored.
    if (!open_) return;
    open_ = false;
    if (tried_) remember(*tried_);
}

} // namespace kestrova
