// A document's windows go while the document is still whole: a view that
// reads its document as its window closes must find a Document, not the
// remains of one.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrova {
namespace {

struct Seen {
    bool destroyed = false;
    bool wholeDocument = false;
    bool alive = false;
    qsizetype items = -1;
};

// Reads the document the way a canvas does when its window is torn down.
class ReadingController : public WindowControllerBase {
public:
    ReadingController(DocumentBase& document, Seen& seen)
        : document_(&document), alive_(document.lifetime()), seen_(seen) {}
    ~ReadingController() override {
        seen_.destroyed = true;
        seen_.alive = !alive_.expired();
        if (seen_.alive) {
            const auto* doc = dynamic_cast<const Document*>(document_);
            seen_.wholeDocument = doc != nullptr;
            if (doc) seen_.items = doc->drawing.items.size();
        }
    }

private:
    DocumentBase* document_;
    std::weak_ptr<const void> alive_;
    Seen& seen_;
};

TEST(DocumentLifetime, WindowsCloseWhileTheDocumentIsWhole) {
    Seen seen;
    {
        auto doc = std::make_unique<Document>();
        Item item;
        item.name = QStringLiteral("Box");
        item.kind = Kind::rect(10, 10, 0);
        doc->insert({item}, QStringLiteral("Add"), false);
        doc->addWindowController(std::make_unique<ReadingController>(*doc, seen));
    }
    ASSERT_TRUE(seen.destroyed);
    EXPECT_TRUE(seen.alive);
    EXPECT_TRUE(seen.wholeDocument);
    EXPECT_EQ(seen.items, 1);
}

} // namespace
} // namespace kestrova
