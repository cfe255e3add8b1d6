// The check shared by the commands that turn text into outlines: none of
// them keeps the letters of a stand-in face.

#include "document/Document.h"

#include "document/StandInText.h"
#include "pathops/PathOps.h"
#include "platform/Feedback.h"

namespace kestrova {

bool Document::refuseStandInText(const QList<Item>& items, const QString& command,
                                 bool strokedOnly) {
    QList<Item> leaves;
    for (const Item& item : items)
        for (const Item& leaf : PathOps::leaves(item))
            if (!strokedOnly || leaf.stroke) leaves.append(leaf);
    const QStringList fonts = StandInText::fonts(leaves);
    if (fonts.isEmpty()) return false;
    Feedback::shared().refuse(StandInText::refusal(command, fonts), this);
    return true;
}

} // namespace kestrova
