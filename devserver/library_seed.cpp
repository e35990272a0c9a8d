/*
 * Fills a LibraryStore with sample libraries, either hand-written or generated from sizes. Two
 * small builders shape the entries: a folder has no text, a response usually has one, and both
 * leave id and sort at zero for addItem to assign. Nesting exists only as parent ids, so a folder
 * has to be added before its contents, and the id it was given is passed on to them. The store's
 * counters run on across calls, so the ids depend on the order in which the seeding functions are
 * called.
 */
#include "library_seed.h"

#include <array>

namespace talvora::devserver {

namespace {

LibraryItem folder(std::string name, std::optional<qint64> parent = std::nullopt) {
    LibraryItem item;
    item.name = std::move(name);
    item.parentId = parent;
    return item;
}

LibraryItem response(std::string name, std::optional<std::string> text, std::optional<qint64> parent = std::nullopt,
                     std::optional<std::string> keywords = std::nullopt) {
    LibraryItem item;
    item.name = std::move(name);
    item.text = std::move(text);
    item.parentId = parent;
    item.keywords = std::move(keywords);
    // Reads the member, not the parameter, which has been moved from by now. A response with no
    // text gets false here, as a folder does.
    item.enableAI = item.text.has_value();
    return item;
}

}  // namespace

void seedDemoLibrary(LibraryStore& store, qint64 userId) {
    {
        // The reference points into the user's vector of lists, which the next addList may
        // reallocate. The enclosing block ends its use before the next list is added.
        auto& list = store.addList(userId, "Sales");
        const qint64 greeting = store.addItem(list, response("Greeting",
            "Hello! Thank you for contacting us.\nHow can I help you today?", std::nullopt, "hello, hi")).id;
        (void)greeting;
        // Keep the id, not the item reference: the next addItem on this list may move the items.
        // Sort counts the whole list rather than siblings, so this second entry gets 20 and the
        // "Price list" inside it gets 30.
        const qint64 pricing = store.addItem(list, folder("Pricing")).id;
        store.addItem(list, response("Price list",
            "Our current price list:\n- Basic: $10 per month\n- Pro: $25 per month\nAll prices include VAT.",
            pricing, "price, cost, tariff"));
        const qint64 discounts = store.addItem(list, folder("Discounts", pricing)).id;
        store.addItem(list, response("Loyalty discount",
            "Customers with us for more than a year get 15% off every order.\nThe discount is applied automatically.",
            discounts, "discount, loyalty"));
        // Third folder level: Pricing, then Discounts, then Seasonal, so removing Pricing has to
        // reach the winter sale through two further folders.
        const qint64 seasonal = store.addItem(list, folder("Seasonal", discounts)).id;
        store.addItem(list, response("Winter sale",
            "Our winter sale runs from December 1 to January 15.\nEvery plan is 20% cheaper for the first "
            "three months.\nUse the code WINTER at checkout.",
            seasonal, "winter, sale, price"));
        const qint64 delivery = store.addItem(list, folder("Delivery")).id;
        store.addItem(list, response("Delivery times",
            "We deliver within 2-3 business days in the city\nand within 5-7 business days elsewhere.", delivery,
            "delivery, shipping"));
        store.addItem(list, response("Tracking number",
            "Your tracking number is in the confirmation e-mail.\nYou can follow the parcel on the carrier's site.",
            delivery, "tracking"));
        store.addItem(list, folder("Archive"));
        // Without text, keywords or a parent this record has the same field values a top-level
        // folder would have; the name alone tells them apart.
        store.addItem(list, response("Callback request", std::nullopt));
        store.addItem(list, response("Formatting sample",
            "Use <b>bold</b> & \"quotes\" carefully.\n<script>alert('x')</script> is shown as text.", std::nullopt));
    }
    {
        auto& list = store.addList(userId, "Atendimento");
        const qint64 greetings = store.addItem(list, folder("Saudações")).id;
        store.addItem(list, response("Boas-vindas",
            "Olá! Obrigado por entrar em contato.\nComo posso ajudar você hoje?", greetings, "olá"));
        store.addItem(list, response("Despedida",
            "Foi um prazer ajudar!\nTenha um ótimo dia.", greetings));
        const qint64 shipping = store.addItem(list, folder("Entrega")).id;
        const qint64 costs = store.addItem(list, folder("Custos", shipping)).id;
        store.addItem(list, response("Preço do frete",
            "O frete é grátis para pedidos acima de R$ 200.\nAbaixo disso, o preço do frete é R$ 15.", costs,
            "frete, preço"));
        store.addItem(list, response("Horário de funcionamento",
            "Atendemos de segunda a sexta, das 9h às 18h.\nAos sábados, das 9h às 13h."));
    }
    {
        auto& list = store.addList(userId, "Поддержка");
        const qint64 payment = store.addItem(list, folder("Оплата")).id;
        const qint64 refunds = store.addItem(list, folder("Возврат", payment)).id;
        // The deepest nesting of the demo data: the response added next sits below three folders.
        const qint64 terms = store.addItem(list, folder("Сроки", refunds)).id;
        store.addItem(list, response("Срок возврата денег",
            "Деньги вернутся на карту в течение 10 рабочих дней.\nЕсли этого не произошло, напишите нам.",
            terms, "возврат"));
        store.addItem(list, response("Способы оплаты",
            "Мы принимаем банковские карты, СБП и оплату по счёту.\nНаличные курьеру — только в Москве.", payment));
        store.addItem(list, response("Приветствие",
            "Здравствуйте! Спасибо за обращение.\nЧем могу помочь?", std::nullopt, "привет"));
        store.addItem(list, response("Цена доставки",
            "Доставка по городу стоит 300 ₽.\nПри заказе от 5000 ₽ — бесплатно."));
    }
    store.addList(userId, "Empty list");
}

void seedSecondLibrary(LibraryStore& store, qint64 userId) {
    auto& list = store.addList(userId, "Front desk");
    const qint64 hours = store.addItem(list, folder("Hours")).id;
    store.addItem(list, response("Opening hours", "We are open every day from 8 am to 8 pm.", hours));
    store.addItem(list, response("Welcome", "Welcome to our hotel!\nHow can we help?"));
}

void seedGeneratedLibrary(LibraryStore& store, qint64 userId, int lists, int itemsPerList, int textBytes) {
    static const std::array<const char*, 24> words{
        "order", "price", "delivery", "refund", "account", "payment", "support", "discount",
        "thanks", "please", "today", "tomorrow", "manager", "invoice", "tracking", "warranty",
        "preço", "frete", "obrigado", "пожалуйста", "доставка", "оплата", "заказ", "скидка"};
    // The state must never be zero, since xorshift would then return zero for ever. It lives
    // outside the loops, so each text depends on all the draws before it; adding or dropping one
    // draw changes every later text.
    quint32 state = 2463534242u;  // xorshift: fixed seed, so every run builds the same library
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int l = 1; l <= lists; ++l) {
        auto& list = store.addList(userId, "List " + std::to_string(l));
        std::optional<qint64> currentFolder;
        std::optional<qint64> currentSubfolder;
        for (int i = 1; i <= itemsPerList; ++i) {
            // Each run of 20 entries starts with a folder and has a subfolder at its eleventh
            // place. With 25 entries, 1 and 21 are folders, 11 is a subfolder, 2-10 lie in folder
            // 1, 12-20 in the subfolder and 22-25 in folder 21. Folders count towards
            // itemsPerList, so a full run holds 18 responses.
            if (i % 20 == 1) {
                currentFolder = store.addItem(list, folder("Folder " + std::to_string(l) + "." + std::to_string(i))).id;
                // Without the reset, entries 22 to 30 would still land in the subfolder of the
                // previous folder.
                currentSubfolder.reset();
                continue;
            }
            if (i % 20 == 11) {
                currentSubfolder =
                    store.addItem(list, folder("Subfolder " + std::to_string(l) + "." + std::to_string(i), currentFolder)).id;
                continue;
            }
            std::string text;
            // The size is counted in bytes, so a Cyrillic letter in UTF-8 counts as two. Whole
            // words are added until the target is met, so the text may overshoot but no character
            // is cut: for a target of 10, "order" (5) is followed by " price" and ends at 11. A
            // target of zero gives an empty text, which still counts as present.
            while (static_cast<int>(text.size()) < textBytes) {
                // The separator is drawn before the word, in a statement of its own, which fixes
                // the order of the draws. About one gap in nine becomes a line break.
                if (!text.empty()) text += (next() % 9 == 0) ? "\n" : " ";
                text += words[next() % words.size()];
            }
            store.addItem(list, response("Response " + std::to_string(l) + "." + std::to_string(i), text,
                                         currentSubfolder ? currentSubfolder : currentFolder));
        }
    }
}

}  // namespace talvora::devserver
