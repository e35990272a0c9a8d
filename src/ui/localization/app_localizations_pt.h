/*
 * Gives the Portuguese wording for the same keys as the English set, and is what a locale name
 * with the language code "pt" leads to. Like that set it has no fields and leaves %1 and %2 for
 * the caller, except in errorLogEntries(). Accented letters stand directly in the literals, so the
 * file has to be saved in the encoding the compiler reads, or those letters come out wrong on
 * screen.
 */
#pragma once

#include "ui/localization/app_localizations.h"

namespace talvora {

// Each key needs its own text here, since the base has no default wording to fall back on: a
// missing one stops the build rather than showing English.
class AppLocalizationsPt final : public AppLocalizations {
public:
    // No region is given: "pt_BR" and "pt_PT" both shorten to this code and share these texts, the
    // Brazilian plural rule below included.
    std::string localeName() const override { return "pt"; }

    QString forgotPassword() const override { return QStringLiteral("Esqueceu sua senha?"); }
    QString logIn() const override { return QStringLiteral("Conecte-se"); }
    QString remainInTheSystem() const override { return QStringLiteral("Permaneça no sistema"); }
    QString passwordHint() const override { return QStringLiteral("Senha"); }
    QString searchHint() const override { return QStringLiteral("Procurar"); }
    QString quickResponsesLabel() const override { return QStringLiteral("Respostas rápidas"); }
    QString neuralNetwork() const override { return QStringLiteral("Rede neural"); }
    QString noQuickAnswersYet() const override { return QStringLiteral("Ainda não há respostas rápidas"); }
    QString editLink() const override { return QStringLiteral("Editar"); }
    QString nothingFoundInTree() const override { return QStringLiteral("Nada foi encontrado na árvore para a solicitação"); }
    QString initializing() const override { return QStringLiteral("Inicializando"); }
    // Begins with the Cyrillic capital Es (U+0421); kept exactly as written.
    QString loadingLabel() const override { return QStringLiteral("\u0421arregando"); }
    QString categoriesLabel() const override { return QStringLiteral("Categorias"); }
    // Keeps a space on each side, so 3 and 12 around it read "3 de 12".
    QString countOf() const override { return QStringLiteral(" de "); }
    QString settingsTitle() const override { return QStringLiteral("Configurações"); }
    QString updateCategories() const override { return QStringLiteral("Atualizar categorias"); }
    QString checkUpdate() const override { return QStringLiteral("Checar atualização"); }
    QString logOut() const override { return QStringLiteral("Sair"); }
    QString currentVersion() const override { return QStringLiteral("Versão Atual"); }
    QString openApp() const override { return QStringLiteral("Abrir aplicativo"); }
    QString closeApp() const override { return QStringLiteral("Fechar aplicativo"); }
    QString answerHeader() const override { return QStringLiteral("Responder"); }
    QString noBotsWithModels() const override { return QStringLiteral("Não há bots com modelos de redes neurais"); }
    QString setupInstructions() const override { return QStringLiteral("Instruções de configuração"); }
    // The break falls before "e pressione", where the sentence has a natural pause; the letter
    // right after \n is the word "e", not part of the escape.
    QString enterQuestion() const override { return QStringLiteral("Insira uma pergunta para a rede neural\ne pressione Enter"); }
    QString modelHint() const override { return QStringLiteral("Modelo"); }
    QString defaultModelMark() const override { return QStringLiteral("Padrão"); }
    QString retry() const override { return QStringLiteral("Tentar novamente"); }
    QString libraryNotDownloaded() const override { return QStringLiteral("Não foi possível baixar a biblioteca"); }
    QString libraryNotUpdated() const override { return QStringLiteral("Não foi possível atualizar a biblioteca"); }
    // Begins in lower case so that it reads as a continuation, as do serviceDidNotAnswer() and
    // storeInUse(); a capital would look wrong in the middle of a sentence.
    QString savedCopyShown() const override { return QStringLiteral("a cópia salva é exibida"); }
    QString libraryIncomplete() const override { return QStringLiteral("A biblioteca está incompleta"); }
    // The plural noun is a label before the colon, so 1 gives "itens não baixados: 1" without a
    // separate singular.
    QString itemsNotDownloaded() const override { return QStringLiteral("itens não baixados: %1"); }
    QString downloadServiceError() const override { return QStringLiteral("o serviço respondeu com o erro %1"); }
    QString downloadBadAnswer() const override { return QStringLiteral("não foi possível ler a resposta do serviço"); }
    QString liveUpdatesPaused() const override { return QStringLiteral("Atualizações ao vivo pausadas"); }
    QString liveUpdatesPausedHint() const override { return QStringLiteral("As atualizações ao vivo estão pausadas: a conexão com o serviço caiu. As alterações feitas nesse meio tempo serão buscadas quando ela voltar."); }
    QString serviceDidNotAnswer() const override { return QStringLiteral("o serviço não respondeu"); }
    // Both markers must stay: QString::arg() replaces the lowest marker left, so without %1 the
    // folder would land in the place of the reason. The backslashes only let the quotes stand
    // inside the literal.
    QString storeCannotBeOpened() const override { return QStringLiteral("O Talvora Assistant não consegue abrir seus dados na pasta \"%1\": %2. Deixe a pasta disponível e inicie o assistente novamente."); }
    // Made to fit %2 of storeCannotBeOpened(), which supplies the colon before it and the full
    // stop after it.
    QString storeInUse() const override { return QStringLiteral("outra cópia do assistente em execução está usando a pasta"); }
    QString startFailed() const override { return QStringLiteral("O Talvora Assistant não conseguiu iniciar: %1"); }
    QString updateTitle() const override { return QStringLiteral("Atualização do Talvora Assistant"); }
    QString upToDate() const override { return QStringLiteral("O Talvora Assistant está atualizado (versão %1)."); }
    // %1 is the new version and comes first, %2 the running one; swapped, the text would offer the
    // version already in use.
    QString newVersionAvailable() const override { return QStringLiteral("A versão %1 do Talvora Assistant está disponível (esta é a %2).\nAbrir a página de download?"); }
    // The question in newVersionAvailable() starts with the same word, so the button reads as its
    // answer.
    QString openDownloadPage() const override { return QStringLiteral("Abrir"); }
    QString notNow() const override { return QStringLiteral("Agora não"); }
    QString okButton() const override { return QStringLiteral("OK"); }
    QString updateCheckFailed() const override { return QStringLiteral("Não foi possível ler as informações de atualização. Tente novamente mais tarde."); }
    QString aiNoConnection() const override { return QStringLiteral("Não foi possível acessar o serviço. Verifique a conexão e tente novamente."); }
    QString aiServiceError() const override { return QStringLiteral("O serviço não conseguiu concluir a solicitação. Tente novamente mais tarde."); }
    QString aiUnreadableAnswer() const override { return QStringLiteral("O serviço enviou uma resposta que não pode ser lida. Tente novamente mais tarde."); }
    QString startAtLogin() const override { return QStringLiteral("Iniciar ao entrar no sistema"); }
    // Says "Shift esquerdo e depois Espaço", the same words as globalKeysUnavailable(), so that
    // both name one key sequence.
    QString startAtLoginOffer() const override { return QStringLiteral("Iniciar o assistente ao entrar no sistema? Ele espera na bandeja até Shift esquerdo e depois Espaço."); }
    QString pasteAfterCopy() const override { return QStringLiteral("Colar depois de copiar"); }
    QString yes() const override { return QStringLiteral("Sim"); }
    // Only the words around the command are translated; if the command were altered, the key the
    // user binds would not run what is meant.
    QString globalKeysUnavailable() const override { return QStringLiteral("Este ambiente não deixa o assistente ver Shift esquerdo e depois Espaço. Associe o comando talvora-assistant --toggle a uma tecla nas configurações de teclado do ambiente."); }
    QString emailField() const override { return QStringLiteral("E-mail"); }
    QString showPassword() const override { return QStringLiteral("Mostrar senha"); }
    QString hidePassword() const override { return QStringLiteral("Ocultar senha"); }
    QString minimizeWindow() const override { return QStringLiteral("Minimizar"); }
    QString closeWindow() const override { return QStringLiteral("Fechar"); }
    QString goBack() const override { return QStringLiteral("Voltar"); }
    QString languagePicker() const override { return QStringLiteral("Idioma"); }
    QString botPicker() const override { return QStringLiteral("Bot"); }
    QString copyAnswer() const override { return QStringLiteral("Copiar resposta"); }
    // The noun form is chosen here, so callers pass the bare number and get a finished text.
    QString errorLogEntries(int count) const override {
        // Singular for 0 and 1, as Brazilian Portuguese counts.
        if (count == 0 || count == 1)
            return QStringLiteral("Registro de erros: %1 entrada").arg(count);
        // Taken by 2 and more, so 2 gives "Registro de erros: 2 entradas"; the English set differs
        // at 0, which it counts as plural.
        return QStringLiteral("Registro de erros: %1 entradas").arg(count);
    }
    QString rowPath() const override { return QStringLiteral("Caminho: %1"); }
    QString rowIdentifier() const override { return QStringLiteral("Identificador %1"); }
    QString rowLevel() const override { return QStringLiteral("Nível %1"); }
};

}  // namespace talvora
