// A stop right after a coupon's end is recorded, and what a start may record: part of livro_caixa.cpp,
// included with the meetings (Encontros.h), where the till, its actions and faults are known.
//
// CONFIRMAR on a coupon that sells a whole table records the sale and then, once the screen takes the input
// back, closes the table in the back office. The till is killed between the two: at the first release of
// the input after the coupon's CUPOM row is live. The next start must close the table as the sale would
// have (invariant 7). Met on an open coupon holding a whole table at CONFIRMAR (noted "encontro
// queda_fim_venda <COO>", then "queda_fim_venda <step>" as it stops).
//
// A start with no coupon left open (no recovery row) records no coupon (invariant 8): a coupon whose end
// was recorded before a stop is never recorded again, cancelled, under a new number.

// The coupon whose recorded sale stops the program at the next release of the input ("" none), and the
// amount the cashier pays for it, in cents.
struct VendaAParar {
    std::string coo;
    long long pagar = 0;
};
VendaAParar &CupomAPararNaVenda() {
    static VendaAParar v;
    return v;
}

// The screen's input lock: the sale's kill point. The sale stands recorded, so the journal notes it as
// CONFIRMAR would have once its keys were through.
struct BloqueioLivro : test::BloqueioFalso {
    explicit BloqueioLivro(Caixa &c) : c_(c) {}
    void Bloquear(bool bloquear) override {
        BloqueioFalso::Bloquear(bloquear);
        const VendaAParar &v = CupomAPararNaVenda();
        if (bloquear || v.coo.empty())
            return;
        Query q(c_.db(), "select count(*) from CUPOM where NUMERO = :N and CANCELADO = 0");
        q.bind(":N", v.coo).exec();
        if (!q.next() || q.value(0).toInt() == 0)
            return;
        livro::Anotar("venda " + v.coo + " " + std::to_string(v.pagar) + " " + std::to_string(c_.passo));
        livro::Anotar("queda_fim_venda " + std::to_string(c_.passo));
        ::kill(::getpid(), SIGKILL);
    }

private:
    Caixa &c_;
};

// The open coupon sells a whole table and waits for CONFIRMAR: its number ("" none).
std::string CupomComMesaAConfirmar(Caixa &c) {
    if (!c.aberto() || !c.painel() || c.s().cupomAberto.importacao != zv::sale::TipoImportacao::Mesa ||
        c.tela->foco() != static_cast<QWidget *>(c.pf().bt_confirmar_fechamento))
        return {};
    return c.s().cupomAberto.numero;
}

void QuedaFimVenda(Caixa &c, bool ligar) {
    if (!ligar) {
        CupomAPararNaVenda() = {};
        return;
    }
    CupomAPararNaVenda() = {c.s().cupomAberto.numero, c.modelo.painel
                                                          ? CentavosDe(c.modelo.painel->pagar)
                                                          : Cents(c.s().fechamento.painel.TotalPagar)};
}

// 8. A start without a coupon left open (`pendente` empty) records no CUPOM row: `antes` the rows before it.
Resultado InvarianteInicioSemCupom(Caixa &c, const std::string &pendente, long antes) {
    if (!pendente.empty())
        return std::nullopt;
    Query q(c.db(), "select count(*) from CUPOM");
    q.exec();
    const long depois = q.next() ? q.value(0).toInt() : 0;
    if (depois == antes)
        return std::nullopt;
    Query u(c.db(), "select first 1 NUMERO, CANCELADO from CUPOM order by CODIGO desc");
    u.exec();
    const std::string ultimo =
        u.next() ? "CUPOM " + u.texto("NUMERO") + (u.inteiro("CANCELADO") ? " cancelado" : "")
                 : std::string("nenhum");
    return Violacao{"8 retomada", "nenhum cupom aberto antes do início: " + std::to_string(antes) + " CUPOM",
                    std::to_string(depois) + " CUPOM depois do início (" + ultimo + ")"};
}
