#pragma once
// Reads SVG text into drawing items: basic shapes become path items already
// mapped into document coordinates, text elements become live text items,
// and `g` elements that end up holding two or more items become groups.
// Definitions, clipping, masks, markers, patterns, gradients and metadata
// are passed over.
//
// The reader is fed by an event-driven XML parser (start tags with their
// attributes, end tags, character data, CDATA) and keeps a stack of the
// inherited transform and presentation state. One instance reads one
// document. Text capture lays text out through the shared geometry cache,
// so reading runs on the main thread.
//
// SVG is outside input (files, pastes, drops): nothing named by a reference
// is ever fetched, DTD entities are bounded, nesting and size are capped (a
// document beyond a cap is refused whole, with the reason), very long texts
// are cut, and malformed XML ends the read with the items made so far.

#include "model/Color.h"
#include "model/Enums.h"
#include "model/Item.h"

#include "platform/AffineTransform.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

class SVGImport {
public:
    // The inherited presentation state; the defaults hold at the root.
    struct Style {
        std::optional<RGBA> fill = RGBA{0, 0, 0, 1};
        std::optional<RGBA> stroke;
        double strokeWidth = 1; // user units of the element
        bool evenOdd = false;
        double opacity = 1; // product over the element and its ancestors
        double fillOpacity = 1;
        double strokeOpacity = 1;
        bool hidden = false;
        friend bool operator==(const Style&, const Style&) = default;
    };

    // A text element being collected.
    struct TextCapture {
        double x = 0, y = 0; // user units; y is the first baseline
        QString family;
        QString variant;
        double size = 16;
        double tracking = 0;
        TextAlign align = TextAlign::left;
        QString string;
        // Whether the string holds more than spaces and tabs, kept as it
        // grows so that a positioned tspan need not look through it again.
        bool hasContent = false;
        int depth = 0; // elements open inside the text element
    };

    // Property name (lower case) → value text.
    using Declarations = QHash<QString, QString>;
    // Attribute name as written → value text.
    using Attributes = std::vector<std::pair<QString, QString>>;

    // Limits applied to outside input.
    static constexpr qsizetype maxInputBytes = 256ll << 20;
    // Elements open at once; a deeper element ends the read.
    static constexpr int maxDepth = 512;
    // Replacement text of one DTD entity, and the text all references to
    // declared entities may expand to together.
    static constexpr qsizetype maxEntityValue = 1024;
    static constexpr qsizetype maxEntityExpansion = 16ll << 20;
    // Attributes of one element: the XML parser checks each against all
    // earlier ones, so a tag with very many would take minutes.
    static constexpr int maxAttributes = 256;
    // Characters collected for one text element; the rest of a longer text
    // is left out (laying a text out costs a few kilobytes per character).
    static constexpr qsizetype maxTextCharacters = 10'000;
    // Characters of all the texts of one document together (after white
    // space is collapsed); texts beyond it are cut or left out.
    static constexpr qsizetype maxDocumentTextCharacters = 20'000;
    // Property values merged into class rules over a whole document; style
    // sheets beyond it add no rules (real sheets stay far below).
    static constexpr qint64 maxClassRuleWork = 500'000;

    // ---- Reading a document

    // Reads a whole document and returns its items; on malformed XML, the
    // items made before the error; nothing for a refused document.
    static QList<Item> read(const QByteArray& bytes);
    static QList<Item> parse(const QByteArray& bytes) { return read(bytes); }

    // Runs the XML parser over the bytes, feeding this reader. Returns false
    // when the input was malformed or refused; errorString() then says why.
    // After malformed XML items() holds what was made before the error; a
    // refused document (one beyond the limits above) leaves it empty.
    bool run(const QByteArray& bytes);
    const QList<Item>& items() const { return items_; }
    const QString& errorString() const { return error_; }
    // The document was refused for going beyond a limit; errorString() is
    // then the reason as it follows "could not be imported: " ("it nests
    // elements more than 512 deep").
    bool refused() const { return refused_; }
    // A text element was longer than maxTextCharacters, or the texts
    // together longer than maxDocumentTextCharacters, and text was cut.
    bool textShortened() const { return textShortened_; }
    // Elements left out because their transform (or position) would place
    // them beyond the drawing's range or flatten them
    // (EditChecks::bringIntoRange).
    qsizetype itemsLeftOut() const { return itemsLeftOut_; }

    // The parser callbacks, in document order. Names arrive as written,
    // with any namespace prefix.
    void startElement(QStringView qualifiedName, const Attributes& attributes);
    void endElement(QStringView qualifiedName);
    void characters(QStringView text);
    void cdata(const QByteArray& bytes);

    // The current state, for tests.
    const AffineTransform& transform() const { return transform_; }
    const Style& style() const { return style_; }
    const QHash<QString, Declarations>& classes() const { return classes_; }

    // ---- Styles, class rules, colours and lengths

    // A declaration list ("fill: red; stroke: blue"); later keys win.
    static Declarations parseDeclarations(QStringView text);
    // Adds the class rules of a style sheet to classes().
    void parseCSS(QStringView text);
    // Colour text: "#rgb", "#rrggbb", a name of named(), "currentColor",
    // "rgb(…)" and "rgba(…)". Components are clamped to 0…1.
    static std::optional<RGBA> color(QStringView text);
    // Length text in points: a number with an optional unit mm, cm, in, pt,
    // pc or px (user units are points); percentages and other units give
    // none.
    static std::optional<double> length(QStringView text);
    // Colour name → six hexadecimal digits.
    static const QHash<QString, QString>& named();

    // ---- Transform lists

    // An SVG transform list; what cannot be read contributes nothing.
    static AffineTransform transform(QStringView text);

private:
    struct Entry {
        AffineTransform transform;
        Style style;
        qsizetype itemCount = 0; // items made before the element
        std::optional<QString> groupName;
    };

    // The element being started: its attributes, parsed style attribute and
    // merged class rule, for the property lookup.
    struct Element {
        const Attributes* attributes = nullptr;
        Declarations inlineStyle;
        // The rules of the element's classes, the last-named first: the
        // first that holds a property gives its value. Looking through
        // them keeps an element's cost linear in its class list, however
        // large the rules are.
        std::vector<const Declarations*> classRules;
        const QString* attribute(QStringView name) const;
        // Inline declaration, then attribute, then class rule.
        std::optional<QString> get(const QString& name) const;
    };

    Element element(const Attributes& attributes) const;
    void applyPresentation(const Element& e);
    void rootViewport(const Element& e);
    void makeShape(QStringView name, const Element& e);
    double num(const Element& e, QStringView name) const;
    // The style's fill with the fill opacity multiplied into its alpha.
    std::optional<RGBA> itemFill() const;
    // The style's stroke with the stroke opacity multiplied into its alpha.
    std::optional<RGBA> itemStroke() const;
    void endGroup(const Entry& entry);
    // Ends the read for the reason given: nothing is kept.
    bool refuse(const QString& why);

    void beginText(const Element& e);
    void textStartTag(QStringView name, const Element& e);
    void finishText(const TextCapture& capture);

    QList<Item> items_;
    std::vector<Entry> stack_;
    AffineTransform transform_;
    Style style_;
    int skipDepth_ = 0;
    QHash<QString, Declarations> classes_;
    qint64 classRuleWork_ = 0;
    bool inStyle_ = false;
    QString styleText_;
    bool rootSeen_ = false;
    std::optional<TextCapture> text_;
    QString error_;
    bool refused_ = false;
    bool textShortened_ = false;
    qsizetype textCharacters_ = 0;
    qsizetype itemsLeftOut_ = 0;
};

} // namespace kestrova
