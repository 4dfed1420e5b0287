// The ledger's two tills meeting on one document (the steps Importacoes.h decides for them): part of
// livro_caixa.cpp, included where its actions are known. A step a meeting decides is taken in place of the
// cashier's draw, with no fault, and the stops the cashier armed in earlier steps (a kill at a receipt line,
// a SIGTERM at the next dialog) put off to the next step that is the cashier's: the meeting comes on any
// seed, and the stops still come.
const Acao *PassoEntreCaixas(Caixa &c) {
    static std::string queda;
    static bool termino = false;
    if (!queda.empty() && c.pontoQueda.empty())
        c.pontoQueda = queda;
    queda.clear();
    c.terminoNoDialogo = c.terminoNoDialogo || std::exchange(termino, false);
    const char *nome = NumeroDoCaixa() == 1 ? PassoDoAtendimento(c) : PassoDoEncontro(c);
    if (!nome || c.sem.count(nome))
        return nullptr;
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == nome) {
            queda = std::exchange(c.pontoQueda, std::string());
            termino = std::exchange(c.terminoNoDialogo, false);
            return &a;
        }
    return nullptr;
}
