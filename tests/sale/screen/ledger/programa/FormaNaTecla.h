// The panel's keys F1 to F5 and the keys a message did not ask for: part of livro_caixa.cpp, included
// before the actions' table.
//
// In the payment panel F1 to F5 finish the coupon with the first to fifth form the till offers, for the
// amount to pay: the sale is that one form, without change (invariant 2 venda confirmada); a key past the
// forms the till offers does nothing. TROCA is paid only by its voucher: its key is left to the exchanges.
//
// Where the till said the coupon cannot be finished ("... o cupom não pode ser finalizado ...  Saia do
// fechamento (Esc) e cancele o cupom (F4)"), the cashier at times presses another key than the one asked:
// in the panel F3 or F4, which there finish with forms 3 and 4, or Esc; out of it F3, which opens the
// panel. None of them may sell the coupon (invariant 2 tecla trocada); F4 out of the panel is the
// cashier's usual step (cancela_cupom).

Resultado &FalhaDeTecla() {
    static Resultado r;
    return r;
}

long LinhasVivas(Caixa &c) {
    Query q(c.db(), "select count(*) from CUPOM where CANCELADO = 0");
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// F1 to F5 in the panel, other than TROCA's.
void FormaNaTecla(Caixa &c, Rng &r) {
    const QComboBox *cb = c.pf().cb_forma[0];
    std::vector<int> teclas;
    for (int k = 1; k <= 5; ++k)
        if (k > cb->count() || cb->itemText(k - 1) != sale::kFormaTroca)
            teclas.push_back(k);
    const int k = teclas[Entre(r, 0, static_cast<int>(teclas.size()) - 1)];
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  F" << k << " (" << (k <= cb->count() ? cb->itemText(k - 1).toStdString() : "nenhuma")
                  << ")" << std::endl;
    if (k <= cb->count()) {
        ConfirmarCom(c, k);
        return;
    }
    const std::string coo = c.s().cupomAberto.numero;
    c.tecla(static_cast<Qt::Key>(Qt::Key_F1 + k - 1));
    if (!c.aberto() || !c.painel())
        FalhaDeTecla() = Violacao{"2 tecla de forma",
                                  "F" + std::to_string(k) + " sem forma " + std::to_string(k) +
                                      " no painel do cupom " + coo,
                                  c.aberto() ? "painel fechado" : "cupom encerrado"};
}

// The message the coupon's refused CONFIRMAR left: it cannot be finished, F4 cancels it.
bool CupomSoCancela(Caixa &c) {
    const auto &vistos = c.tela->dialogos->vistos;
    return c.aberto() && !vistos.empty() &&
           vistos.back().texto.find("cancele o cupom (F4)") != std::string::npos &&
           vistos.back().texto.find("não pode ser finalizado") != std::string::npos;
}

// F3 or F4 in the panel (forms 3 and 4), Esc, or F3 out of it, where the message asked for F4.
void TeclaTrocada(Caixa &c, Rng &r) {
    const std::string coo = c.s().cupomAberto.numero;
    const long vivos = LinhasVivas(c);
    const bool painel = c.painel();
    std::string tecla;
    if (!painel) {
        tecla = "F3 fora do painel";
        c.barra();
        c.tecla(Qt::Key_F3);
    } else
        switch (Entre(r, 0, 2)) {
        case 0:
            tecla = "Esc no painel";
            c.tecla(Qt::Key_Escape);
            break;
        default: {
            const int k = Entre(r, 3, 4);
            tecla = "F" + std::to_string(k) + " no painel";
            if (k <= c.pf().cb_forma[0]->count())
                ConfirmarCom(c, k);
            else
                c.tecla(static_cast<Qt::Key>(Qt::Key_F1 + k - 1));
        }
        }
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  " << tecla << " onde o caixa pediu F4" << std::endl;
    if (LinhasVivas(c) != vivos || !c.aberto())
        FalhaDeTecla() = Violacao{
            "2 tecla trocada", "cupom " + coo + " que não pode ser finalizado, " + tecla,
            c.aberto() ? "CUPOM vivos " + std::to_string(vivos) + " -> " + std::to_string(LinhasVivas(c))
                       : "cupom encerrado"};
}

// Now and then the cashier presses another key than the F4 a message asked for (a draw of its own).
bool TeclaTrocadaSorteada(Caixa &c) {
    if (!CupomSoCancela(c) || c.sem.count("tecla_trocada"))
        return false;
    Rng r = livro::Sorteio(c.semente, c.passo, 89);
    return Entre(r, 0, 2) == 0;
}

// 2. The panel's keys did what they say.
Resultado InvarianteTeclas(Caixa &) {
    return std::exchange(FalhaDeTecla(), std::nullopt);
}
