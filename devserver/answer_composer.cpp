/*
 * Builds a reply to a prompt from the library by counting shared words. The prompt is cut into
 * lower-case words, each response with text is scored by how many of them it contains, and the
 * best match, with the runner-up if there is one, is quoted. Without a match the reply is a fixed
 * courtesy that repeats the prompt.
 */
#include "answer_composer.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <set>

namespace talvora::devserver {

namespace {

QStringList wordsOf(const QString& text) {
    static const QRegularExpression separator(R"([^\p{L}\p{N}]+)");
    // Words too common to tell one response from another.
    static const QStringList common{"the", "and", "for", "you", "your", "what", "how", "can", "are", "with",
                                    "this", "that", "does", "que", "para", "com", "uma", "как", "что", "это"};
    QStringList words;
    for (const QString& word : text.toLower().split(separator, Qt::SkipEmptyParts)) {
        if (word.size() >= 3 && !common.contains(word)) words << word;
    }
    return words;
}

}  // namespace

std::string AnswerComposer::compose(const std::string& prompt, const std::vector<LibraryList>& library,
                                    const std::string& modelName) {
    const QStringList promptWords = wordsOf(QString::fromStdString(prompt));
    struct Match {
        int score;
        qint64 id;
        std::string name;
        std::string text;
    };
    std::vector<Match> matches;
    for (const auto& list : library) {
        // An item is a folder when another item of the same list names it as parent; folders are
        // left out even if they have text.
        std::set<qint64> folders;
        for (const auto& item : list.items) {
            if (item.parentId) folders.insert(*item.parentId);
        }
        for (const auto& item : list.items) {
            if (folders.count(item.id) || !item.text || item.text->empty()) continue;
            const QString haystack = QString::fromStdString(item.name + "\n" + *item.text + "\n" +
                                                            item.keywords.value_or(""))
                                         .toLower();
            int score = 0;
            for (const QString& word : promptWords) {
                // This matches parts of words, so "price" also finds "prices". A word that the
                // prompt repeats scores each time.
                if (haystack.contains(word)) ++score;
            }
            if (score > 0) matches.push_back({score, item.id, item.name, *item.text});
        }
    }
    // Higher scores come first and equal ones go by lower id, so the same library and prompt give
    // the same reply: score 3 with id 9 precedes score 2 with id 4.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    });

    std::string answer;
    if (matches.empty()) {
        answer = "Thank you for your question! I have passed it to a colleague, and we will answer you shortly.";
        answer += "\n\n(" + modelName + " found nothing in the library for: " + prompt + ")";
        return answer;
    }
    answer = "Here is a reply based on \"" + matches[0].name + "\":\n\n" + matches[0].text;
    if (matches.size() > 1) answer += "\n\nYou may also add (\"" + matches[1].name + "\"):\n\n" + matches[1].text;
    return answer;
}

}  // namespace talvora::devserver
