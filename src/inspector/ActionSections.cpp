// The sections of buttons that act on the selection or on the document as a
// whole: "header" (booleans and flips), "align" and "export".
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrova {

namespace {

// The button is made without a parent; the layout it is added to hands it to the row widget.
IconButton* actionButton(Icon icon, const QString& tip, std::function<void()> click) {
    auto* b = new IconButton(icon, 28, 18, tip, std::move(click));
    b->setFixedSize(28, 28);
    return b;
}

} // namespace

void Inspector::buildHeader() {
    // The click handlers hold this guarded pointer, which turns null when the inspector is
    // destroyed, so a late click does nothing.
    QPointer<Inspector> self(this);
    struct Boolean {
        Icon icon;
        const char* tip;
        BoolOp op;
    };
    const Boolean booleans[] = {
        {Icon::union_, "Union (weld)", BoolOp::union_},
        {Icon::subtract, "Subtract", BoolOp::subtract},
        {Icon::intersect, "Intersect", BoolOp::intersect},
        {Icon::exclude, "Exclude", BoolOp::exclude},
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const Boolean& b : booleans) {
        // A copy for the handler to capture by value, as the array is gone by the time a button is
        // clicked.
        const BoolOp op = b.op;
        layout->addWidget(actionButton(b.icon, QString::fromUtf8(b.tip),
                                       [self, op] {
                                           if (self)
                                               self->runObjectCommand(
                                                   [op](Document& d) { d.boolean(op); });
                                       }),
                          0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the booleans at the left end and pushes the
    // flips to the right.
    layout->addStretch(1);
    // True comes first and mirrors left to right about the middle of the selection's bounds:
    // within bounds from 0 to 10, a point at x 2 lands on 8.
    for (bool horizontal : {true, false}) {
        // The key is only shown in the tip; nothing here binds it.
        const QString tip = horizontal ? QStringLiteral("Flip horizontal  ⇧H")
                                       : QStringLiteral("Flip vertical  ⇧V");
        layout->addWidget(actionButton(horizontal ? Icon::flipH : Icon::flipV, tip,
                                       [self, horizontal] {
                                           if (self)
                                               self->runObjectCommand([horizontal](Document& d) {
                                                   d.flip(horizontal);
                                               });
                                       }),
                          0, Qt::AlignVCenter);
    }
    addSection(QStringLiteral("header"), std::nullopt, {row});
}

// With several items selected, the edge comes from their united bounds: for items spanning 0 to 40
// and 60 to 100, aligning right moves the first by 60 and leaves the second in place.
void Inspector::buildAlign() {
    QPointer<Inspector> self(this);
    struct Align {
        Icon icon;
        const char* name;
        AlignEdge edge;
    };
    const Align aligns[] = {
        {Icon::alignLeft, "Align left", AlignEdge::left},
        {Icon::alignCenterH, "Align centre", AlignEdge::centerH},
        {Icon::alignRight, "Align right", AlignEdge::right},
        {Icon::alignTop, "Align top", AlignEdge::top},
        {Icon::alignCenterV, "Align middle", AlignEdge::centerV},
        {Icon::alignBottom, "Align bottom", AlignEdge::bottom},
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Equal spacing: the buttons spread over the full width.
    for (int i = 0; i < int(std::size(aligns)); ++i) {
        const AlignEdge edge = aligns[i].edge;
        // A stretch goes before every button but the first, so six buttons get five equal gaps and
        // the outer two sit flush with the ends of the row.
        if (i > 0) layout->addStretch(1);
        // The added words match Document::align(), which takes the artboard as target for a single
        // item and refuses when that item lies on none.
        const QString tip = QString::fromUtf8(aligns[i].name) +
                            QStringLiteral(" (to the artboard when one object is selected)");
        layout->addWidget(actionButton(aligns[i].icon, tip,
                                       [self, edge] {
                                           if (self)
                                               self->runObjectCommand(
                                                   [edge](Document& d) { d.align(edge); });
                                       }),
                          0, Qt::AlignVCenter);
    }
    addSection(QStringLiteral("align"), std::nullopt, {row});
}

// The buttons do not touch the document themselves: each one passes its action id on through
// `sendAction`.
void Inspector::buildExport() {
    QPointer<Inspector> self(this);
    QList<QWidget*> rows;
    const std::pair<const char*, const char*> exports[] = {
        {"Export SVG…", "exportSVG:"},
        {"Export DXF…", "exportDXF:"},
        {"Export print PNG…", "exportPrintPNG:"},
    };
    // Export goes through the window's commands, which choose what to
    // export; the canvas keeps its modes.
    for (const auto& [title, action] : exports) {
        // The ids are plain ASCII, so Latin-1 is enough, while the titles hold an ellipsis and
        // have to be read as UTF-8.
        const QString id = QString::fromLatin1(action);
        rows.append(new TextButton(QString::fromUtf8(title), [self, id] {
            // Tested at the click and not while building, so `sendAction` may be set after the
            // buttons exist, and a click without it does nothing.
            if (self && self->sendAction) self->sendAction(id);
        }));
    }
    auto* hint = new QLabel(QStringLiteral(
        "Exports the selection, or everything when nothing is selected. With an artboard "
        "selected, exports what is on it at the artboard's size. Text is outlined."));
    // Without wrapping, the label would ask for the width of the whole text on one line.
    hint->setWordWrap(true);
    makeCaption(hint);
    rows.append(hint);
    addSection(QStringLiteral("export"), QStringLiteral("Export"), rows);
}

} // namespace kestrova
