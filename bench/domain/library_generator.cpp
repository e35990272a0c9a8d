/*
 * Builds repeatable pseudo-random libraries for the benchmarks: either one flat run of responses,
 * or lists whose items point to their folder by parent id. Each builder seeds its own generator
 * and takes its texts and shuffles from that single stream. An added, removed or reordered draw
 * therefore changes everything generated after it.
 */
#include "library_generator.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>

namespace talvora::bench {
namespace {

constexpr std::array<const char*, 24> latinWords{
    "Hello",    "thank",   "you",      "for",     "your",     "order",   "delivery", "price",
    "Obrigado", "pedido",  "entrega",  "amanhã",  "desconto", "cliente", "status",   "payment",
    "refund",   "Support", "schedule", "address", "tracking", "number",  "Olá",      "produto"};
constexpr std::array<const char*, 24> cyrillicWords{
    "Здравствуйте", "спасибо", "за",       "заказ",   "доставка", "цена",
    "Скидка",       "клиент",  "оплата",   "возврат", "адрес",    "номер",
    "отслеживания", "завтра",  "Менеджер", "ответит", "в",        "течение",
    "часа",         "товар",   "наличии",  "Привет",  "ждём",     "вас"};

// The size is checked before a word is added, so the result has at least `bytes` bytes and may run
// over by a separator and a word. Zero gives an empty string and draws nothing.
std::string sentence(std::mt19937& random, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        const bool cyrillic = random() % 2 == 0;
        const char* word = cyrillic ? cyrillicWords[random() % cyrillicWords.size()]
                                    : latinWords[random() % latinWords.size()];
        if (!text.empty()) text += random() % 9 == 0 ? ". " : " ";
        text += word;
    }
    return text;
}

}  // namespace

std::shared_ptr<const std::vector<QuickResponseDetailedData>> makeResponses(std::size_t count,
                                                                            std::size_t textBytes,
                                                                            unsigned seed) {
    std::mt19937 random(seed);
    auto responses = std::make_shared<std::vector<QuickResponseDetailedData>>();
    responses->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Braced initializers run left to right, so the name takes its draws before the text.
        responses->push_back(QuickResponseDetailedData({
            .id = static_cast<std::int64_t>(i + 1),
            .name = sentence(random, 24),
            .text = sentence(random, textBytes),
            .path = "Sales > Replies",
        }));
    }
    return responses;
}

std::vector<QuickResponseCategoryData> makeLists(std::size_t lists, std::size_t itemsPerList,
                                                 unsigned seed, std::size_t textBytes) {
    std::mt19937 random(seed);
    std::vector<QuickResponseCategoryData> result;
    std::int64_t nextId = 1;
    for (std::size_t l = 0; l < lists; ++l) {
        // 4 top folders, 4 subfolders in each, 4 in each of those; the rest are responses in the
        // 64 innermost folders: four levels of nesting.
        std::vector<std::int64_t> ids(itemsPerList);
        // Each list gets its own run of ids, so none repeats across lists: with 500 items the
        // second list holds 501 to 1000.
        std::iota(ids.begin(), ids.end(), nextId);
        nextId += static_cast<std::int64_t>(itemsPerList);
        std::shuffle(ids.begin(), ids.end(), random);
        std::vector<QuickResponseDetailedData> items;
        items.reserve(itemsPerList);
        std::size_t next = 0;
        // The single empty parent makes the first round produce top folders.
        std::vector<std::optional<std::int64_t>> parents{std::nullopt};
        for (int depth = 0; depth < 3 && next < itemsPerList; ++depth) {
            std::vector<std::optional<std::int64_t>> folders;
            for (const auto& parent : parents) {
                for (int k = 0; k < 4 && next < itemsPerList; ++k) {
                    const std::int64_t id = ids[next++];
                    // Folders get no text, which tells them apart from the replies below.
                    items.push_back(QuickResponseDetailedData(
                        {.id = id, .name = "Folder " + std::to_string(id), .parentId = parent}));
                    folders.push_back(id);
                }
            }
            parents = std::move(folders);
        }
        // Reached with items left only when all 4 + 16 + 64 = 84 folders exist, so `parents` holds
        // 64 ids and the modulo is never by zero. Of 500 items 416 are replies: the first 32
        // folders get seven, the others six.
        for (std::size_t k = 0; next < itemsPerList; ++k) {
            const std::int64_t id = ids[next++];
            items.push_back(QuickResponseDetailedData({.id = id,
                                                       .name = "Reply " + std::to_string(id),
                                                       .parentId = parents[k % parents.size()],
                                                       .text = sentence(random, textBytes)}));
        }
        // After this a child can stand before its parent, so readers can't rely on folders coming
        // first.
        std::shuffle(items.begin(), items.end(), random);
        result.push_back(QuickResponseCategoryData(
            {.id = static_cast<std::int64_t>(l + 1),
             .name = "List " + std::to_string(l + 1),
             .children = QuickResponseCategoryData::List(std::move(items))}));
    }
    return result;
}

}  // namespace talvora::bench
