#pragma once
// Open and save panels behind one injectable service, so that tests answer
// with a path or a cancel instead of a dialog. Save panels show a hint line
// (the export hint is part of the product).

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrova {

class FileDialogs {
public:
    struct SaveRequest {
        QString title;
        QString directory;
        QString fileName; // proposed name, with its extension
        QString filter;   // "SVG (*.svg)"
        QString hint;     // shown under the file list; empty for none
    };
    struct OpenRequest {
        QString title;
        QString directory; // where the panel starts; empty: the panel's choice
        QString filter;    // empty: every file
        bool multiple = false;
        QString hint; // shown under the file list; empty for none
    };

    virtual ~FileDialogs() = default;
    // Chosen files; empty when the user cancelled.
    virtual QStringList open(QWidget* parent, const OpenRequest& request) = 0;
    // The chosen path; empty when the user cancelled.
    virtual QString save(QWidget* parent, const SaveRequest& request) = 0;

    // The installed service (Qt's dialogs until one is installed).
    static FileDialogs& shared();
    // Installs `service` (not owned); null restores the default.
    static void install(FileDialogs* service);
};

// Answers from a queue of prepared answers; installs itself for its lifetime.
class ScriptedFileDialogs final : public FileDialogs {
public:
    ScriptedFileDialogs() { FileDialogs::install(this); }
    ~ScriptedFileDialogs() override { FileDialogs::install(nullptr); }
    QStringList open(QWidget*, const OpenRequest& request) override {
        openRequests.append(request.title);
        openDetails.append(request);
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    QString save(QWidget*, const SaveRequest& request) override {
        saveRequests.append(request);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QList<QStringList> openAnswers;
    QStringList saveAnswers;
    QStringList openRequests;
    QList<OpenRequest> openDetails;
    QList<SaveRequest> saveRequests;
};

} // namespace kestrova
