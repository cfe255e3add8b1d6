#pragma once
// Runs one check group of the self-check on a fresh document, with the
// self-check's fonts and settings isolated and beeps recorded, and keeps its
// report; helpers to name parameterised cases after the check names.

#include "SelfCheckSupport.h"

#include "document/Document.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "selfcheck/SelfTest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace kestrova::testing {

using CheckGroup = void (*)(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&);

struct GroupRun {
    QTemporaryDir dir;
    RecordingFeedback feedback;
    std::unique_ptr<Document> document = std::make_unique<Document>();
    Report report;
    int undoStepsBefore = 0;

    // Settings, fonts and geometry caches of the run's own; `withFonts`
    // false leaves the web fixture fonts out of the font cache.
    explicit GroupRun(bool withFonts = true) {
        fontsReady = installSelfCheckFonts(dir, "KestrovaCheckGroupTest");
        if (!withFonts)
            for (const WebFixtureFont& font : webFixtureFonts)
                QFile::remove(FontStore::shared().fontFilePath(QString::fromUtf8(font.family),
                                                               QStringLiteral("400")));
        Geometry::resetShared();
        document->undoManager()->closeGroup();
        undoStepsBefore = document->undoManager()->undoCount();
    }
    ~GroupRun() {
        document.reset();
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }
    GroupRun(const GroupRun&) = delete;
    GroupRun& operator=(const GroupRun&) = delete;

    void run(CheckGroup group) {
        group(*document, report.check(), selfcheck::undoGroupOf(*document));
    }
    int undoStepsAdded() const { return document->undoManager()->undoCount() - undoStepsBefore; }

    bool fontsReady = false;
};

// Parameterised cases over the report lines of one group, run once for all
// of them.
template <CheckGroup group> class GroupLines : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        run = new GroupRun;
        run->run(group);
    }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    static inline GroupRun* run = nullptr;
};

// A test name made of the letters and digits of a check name.
inline std::string caseName(const QString& checkName) {
    std::string out;
    bool upper = true;
    for (const QChar c : checkName) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            out += char(upper ? c.toUpper().unicode() : c.unicode());
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

// Asserts that line `index` of the report is the named check and passed,
// showing the whole report otherwise.
inline void expectPassingLine(const Report& report, int index, const QString& name) {
    ASSERT_LT(index, report.lines.size()) << report.text().toStdString();
    const Report::Line& line = report.lines[index];
    EXPECT_EQ(line.name, name) << report.text().toStdString();
    EXPECT_TRUE(line.pass) << line.detail.toStdString();
}

} // namespace kestrova::testing
