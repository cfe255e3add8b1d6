#pragma once
// The property panel at the right edge of a document window: one scrolling
// column of twelve sections that show and change the selected items, the
// selected artboard or the document. Controls keep no model values: every
// change reaches them through a refresh that reads the document again.
//
// The column, top to bottom: "board", "header", "align", "layout", "text",
// "fill", "stroke", "path", "dieline", "trace", "export", "document".
// Hidden sections take no room and are skipped by a walk over the visible
// views, which meets the sections in column order.
//
// Each section's rows are built in a file of its own (ActionSections.cpp,
// LayoutSection.cpp, ...); the refresh that fills them is in Refresh.cpp.

#include "canvas/CanvasView.h"
#include "model/Drawing.h"
#include "model/Enums.h"
#include "model/Item.h"
#include "model/Unit.h"
#include "pathops/DieLineRunner.h"
#include "pathops/TraceRunner.h"
#include "pathops/Tracer.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kestrova {

class CanvasView;
class Document;
class Field;
class FontPicker;
class IconButton;
class ScrollAnchor;
class SegmentedControl;
class Swatch;
class TextButton;
struct Drawing;

class Inspector : public QWidget {
    Q_OBJECT
public:
    Inspector(Document* doc, CanvasView* canvas, QWidget* parent = nullptr);
    ~Inspector() override;

    // The document, or null once it is gone.
    Document* doc() const;
    CanvasView* canvas() const { return canvas_; }

    // Sends an action identifier ("exportSVG:", ...) to the window's
    // command router; set by the window. Unset, an export click does nothing.
    std::function<void(const QString& action)> sendAction;

    // The section's outer view (container and separator), or null.
    QWidget* section(const QString& key) const { return sections.value(key); }
    // The keys of the sections in column order; visible ones only when asked.
    QStringList sectionKeys(bool visibleOnly) const;
    QScrollArea* scrollArea() const { return scroll_; }

    // Brings every section and control up to date with the document.
    void refresh();
    // Brings only X, Y, W, H and the rotation up to date (during gestures).
    void refreshLayout();
    // Puts the keyboard focus into the artboard's name field.
    void focusBoardName();

    // The selection's width and height in points as W and H show them.
    QSizeF currentSize() const;
    // The same for the items: the box and scale of one item that is not a
    // group, else their united world bounds (given when already known).
    static QSizeF sizeOf(const QList<Item>& items, const std::optional<Rect>& united = {});
    // The rotation in degrees of the single selected item (0 otherwise).
    double currentRotation() const;

    // Number of die-line preview computations so far (for tests).
    int diePreviewRuns() const { return diePreviewRuns_; }
    // Number of die-line previews shown so far (for tests).
    int diePreviewsShown() const { return diePreviewsShown_; }

    // ---- Controls, created with the panel and kept for its life ----------
    QVBoxLayout* stack = nullptr;
    QHash<QString, QWidget*> sections;

    Field *xField, *yField, *wField, *hField;
    IconButton* ratioButton;
    Field* rotField;
    Field* radiusField;
    TextButton* familyButton;
    QComboBox* stylePopup;
    Field *sizeField, *trackingField, *leadingField;
    QList<IconButton*> alignButtons;
    Swatch *fillSwatch, *strokeSwatch;
    Field *fillHex, *strokeHex;
    Field* fillOpacity;
    Field* strokeWidthField;
    QWidget* fillRow = nullptr;
    QWidget* strokeRow = nullptr;
    IconButton* fillAdd = nullptr;
    IconButton* strokeAdd = nullptr;
    Field* offsetField;
    QCheckBox* roundCheck;
    Field *dieOffset, *dieSmooth;
    QCheckBox *dieHoles, *diePreviewCheck;
    QLabel* dieInfo;
    std::unique_ptr<DieLineRunner> dieLineRunner;
    QTimer* dieLineTimer;
    Field *traceThreshold, *traceNoise, *tracePaths, *traceCorners;
    QCheckBox *traceInvert, *tracePreviewCheck;
    QLabel* traceInfo;
    Tracer::Options traceOptions;
    std::unique_ptr<TraceRunner> traceRunner;
    std::optional<Uuid> traceImageID;
    SegmentedControl* unitControl;
    Field* gridField;
    Swatch* canvasSwatch;
    Field* canvasHex;
    QVBoxLayout* boardList = nullptr;
    QWidget* boardListView = nullptr;
    QStringList boardListNames;
    Field* boardName;
    QComboBox* boardPreset;
    Field *boardX, *boardY, *boardW, *boardH;
    Swatch* boardSwatch;
    Field* boardHex;
    QCheckBox *gridCheck, *snapCheck, *guidesCheck;
    QTimer* colorTimer;
    std::optional<Unit> offsetUnit;
    std::optional<QString> popupFamily;

    // ---- Editing of the layout, text, fill, stroke and path sections -----
    // Sets the width, the height or both of the selection (points) as one
    // "Resize" step; with the proportion lock on, a missing side follows
    // the given one.
    void resize(std::optional<double> width, std::optional<double> height);
    // Turns the selection so that its shown rotation becomes `degrees`.
    void setRotation(double degrees);
    // Replaces the corner radius of every rectangle and path under the
    // selection by f(old radius) ("Corner Radius").
    void setRadius(const std::function<double(double)>& f);
    // Live colour edits from the colour picker: the first change of a run
    // opens a gesture of its own, later ones edit in place, and the commit
    // timer (or the picker closing) ends it as one "Colour" step. A gesture
    // opened by someone else is never closed here.
    void liveColour(bool fill, const RGBA& color);
    // Opens (or joins) the pending colour step, which ends under `name`.
    void openColourEdit(const QString& name);
    void commitColour();
    bool colourEditOpen() const { return colourGestureOpen_; }
    // Opens the font picker under the family button with the first text's
    // family; every family it reports goes to pickFamily().
    void showFontPicker();
    FontPicker* fontPicker() const { return fontPicker_; }
    // Sets the family of the selection's texts ("Font"), each keeping its
    // nearest variant; with no text selected, the default family only.
    void pickFamily(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Handler wiring of the sections above (one per section file).
    void wireLayout();
    void wireText();
    void wireFillStroke();
    void wirePath();
    // One styleSelection() on the document under `name`.
    void style(const QString& name, const std::function<void(Item&)>& edit);
    bool colourGestureOpen_ = false;
    std::optional<Drawing> colourStart_;
    // The undo name the pending colour step ends under: the latest live edit's.
    QString colourName_ = QStringLiteral("Colour");
    FontPicker* fontPicker_ = nullptr; // owned as a child object

    void build();
    // Builds one section from its rows and appends it to the column.
    void addSection(const QString& key, const std::optional<QString>& title,
                    const QList<QWidget*>& rows, QWidget* trailing = nullptr);
    void observe();
    // A swatch and its hex field on one rounded backdrop.
    static QWidget* colorBox(Swatch* swatch, Field* hex);
    // A bare row (no margins) of the widgets 8 px apart, each with its
    // stretch factor.
    static QWidget* fieldRow(std::initializer_list<std::pair<QWidget*, int>> cells);
    // A bare grid (no margins) of the widgets in two columns, row by row,
    // 8 px apart; the columns share the width in the stretch factors given.
    static QWidget* fieldGrid(std::initializer_list<QWidget*> cells, int leftStretch,
                              int rightStretch);
    // A bare row with a check box (or other small control) at either end.
    static QWidget* checkRow(QWidget* left, QWidget* right);
    // On the hex field's commit, a text naming a colour goes to `apply` with
    // this inspector and its document; any other text shows the current
    // colour again. Nothing happens without a document.
    void wireHex(Field* hex, std::function<void(Inspector&, Document&, const RGBA&)> apply);
    // Small secondary text (hints and info lines) in the theme's colour.
    static void makeCaption(QLabel* label);
    static void colorLabel(QLabel* label);
    void applyTheme();
    void setSectionHidden(const QString& key, bool hidden);

    // ---- The panel's redraw after another selection ----------------------
    // Another selection changes most of the column: its controls take the
    // new values at once, but the panel is drawn on the next turn of the
    // event loop, after the canvas and the layers panel have shown the
    // selection, so that the two redraws are not one long wait. Until then
    // updates are off on the panel (a grab() of it draws nothing).
    void refreshHeld();
    void releaseRepaint();
    bool repaintHeld_ = false;

    // ---- The scroll position across selections --------------------------
    // Keeps the section the user scrolled to at the top of the view when a
    // refresh changes the set of shown sections.
    ScrollAnchor* scrollAnchor_ = nullptr;

    // Section builders, one file each.
    void buildHeader();
    void buildAlign();
    void buildLayout();
    void buildText();
    void buildFill();
    void buildStroke();
    void buildPath();
    void buildDieLine();
    void buildTrace();
    void buildExport();
    void buildDocument();
    void buildBoard();

    // Refresh steps of the sections.
    void refreshDieLine(const QList<Item>& items);
    void refreshTrace(const QList<Item>& items);
    void refreshBoards();
    void refreshText(const Item& text);
    void updateDiePreview();
    void showDiePreview(const QList<SubPath>& result);
    void updateTracePreview();
    void showTracePreview(const TraceRunner::Result& result);
    // "N shapes · M points".
    static QString shapeSummary(const QList<SubPath>& subs);

    // ---- Die-line, trace, document and artboard editing -----------------
    // Offset and smoothing in points, each at least 0; absent when either
    // field does not parse in the document unit.
    std::optional<std::pair<double, double>> dieSettings() const;
    // Both trace checkboxes: reads "Trace light areas", which also turns
    // the preview on, then previews.
    void traceToggled();
    // Traces the shown picture and replaces it by the result.
    void applyTrace();
    void unitChosen(int segment);
    void togglesChanged();
    void presetChosen(int index);
    // A live edit of a document colour: one gesture, ended under `name`
    // 0.6 s after the last edit.
    void liveDoc(const QString& name, const std::function<void(Drawing&)>& edit);
    // ---- end of die-line, trace, document and artboard editing ---------

    // Leaves the canvas's text, point and pen modes, then runs the command
    // on the document, if panel and document still exist.
    void runObjectCommand(const std::function<void(Document&)>& command);

    std::weak_ptr<const void> docAlive_;
    Document* doc_ = nullptr;
    QPointer<CanvasView> canvas_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    std::vector<ObserverToken> observers_;
    int diePreviewRuns_ = 0;
    int diePreviewsShown_ = 0;
};

// A view to hold a swatch and its hex field on a rounded field-coloured
// backdrop that follows the appearance.
class FieldBackground : public QWidget {
    Q_OBJECT
public:
    explicit FieldBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The settings key of the W/H proportion lock.
inline constexpr const char* constrainProportionsKey = "constrainProportions";

} // namespace kestrova
