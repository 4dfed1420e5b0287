// A stop at the end of an open coupon's cancellation: part of livro_caixa.cpp, included with the meetings
// (Encontros.h), where the till, its actions and faults are known. F4 on a coupon that sells a pre-sale
// records the coupon cancelled (with its note's cancellation, when it holds a note) and then, once the
// cancellation's voucher and notices are through, cancels the pre-sale in the back office. The till is
// stopped as that voucher prints: killed, or SIGTERM with the voucher's notice open (a draw of its own).
// Whichever it is, the next start must leave the pre-sale as its coupon ended: cancelled with it (invariant
// 7). Met on an open coupon holding a whole pre-sale (noted "encontro queda_fim_cancelamento <COO>", then
// "queda_fim_cancelamento <step> <queda|termino>" as it stops).

// The open coupon sells a whole pre-sale: its number ("" none).
std::string CupomComPreVenda(Caixa &c) {
    if (!ComCupom(c) || c.s().cupomAberto.importacao != zv::sale::TipoImportacao::PreVenda)
        return {};
    return c.s().cupomAberto.numero;
}

void QuedaFimCancelamento(Caixa &c, bool ligar) {
    auto *janelas = dynamic_cast<test::JanelasFalsas *>(&c.s().janelas());
    if (!janelas)
        return;
    if (!ligar) {
        janelas->aoImprimir = nullptr;
        return;
    }
    Rng r = livro::Sorteio(c.semente, c.passo, 23);
    const bool termino = Entre(r, 0, 1) == 1;
    janelas->aoImprimir = [&c, termino](const std::string &modelo) {
        if (modelo != "ImpCancelamento.fr3")
            return;
        livro::Anotar("queda_fim_cancelamento " + std::to_string(c.passo) +
                      (termino ? " termino" : " queda"));
        if (!termino)
            ::kill(::getpid(), SIGKILL);
        TerminoComDialogo(c.semente, c.passo, "Comprovante de cancelamento impresso");
    };
}

// Faults drawn only where they meet their target (no weight in the table of faults).
constexpr Falha kFalhasDeEncontro[] = {
    {"queda_fim_cancelamento", 0, QuedaFimCancelamento},
    {"queda_fim_venda", 0, QuedaFimVenda},
};
