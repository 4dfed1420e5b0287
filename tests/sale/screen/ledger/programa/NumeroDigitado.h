// The number the cashier types for the open coupon (Ctrl+Q): part of livro_caixa.cpp, included before
// CONFIRMAR, which sells the coupon under the number this account expects.
//
// Ctrl+Q on the open coupon opens the number panel; the number typed is the one the coupon takes when it is
// finished, unless a coupon already recorded (a cancelled one too) holds it: then the sale takes the one
// after the highest number a recorded coupon holds. No number (0) keeps the coupon's own, or the one typed
// before. On a free till the key opens no panel ("CUPOM NÃO ABERTO!"). The number typed lives with the
// program: a restart forgets it, as the till does. Invariant 2 (venda confirmada) finds the sale under the
// number expected, its duplicates check a number never shared by two live rows.

// The coupon (its number when the cashier typed) and the number typed, six digits ("" none).
struct NumeroTeclado {
    std::string coo, numero;
};
NumeroTeclado &NumeroTecladoAtual() {
    static NumeroTeclado n;
    return n;
}
// A key of the number panel that did not do what it says, for invariant 2 (número do cupom).
Resultado &FalhaNumeroCupom() {
    static Resultado r;
    return r;
}

std::string SeisDigitos(long long n) {
    std::string t = std::to_string(n);
    return std::string(t.size() < 6 ? 6 - t.size() : 0, '0') + t;
}

// The number CONFIRMAR records the open coupon under. The number is fixed as the coupon's document goes
// out: a coupon whose document went out at an earlier CONFIRMAR keeps the number it went out with.
std::string NumeroDaVenda(Caixa &c) {
    const std::string coo = c.s().cupomAberto.numero;
    const NumeroTeclado &t = NumeroTecladoAtual();
    if (t.coo != coo || t.numero.empty() || c.s().CupomPresoAoDocumento())
        return coo;
    Query q(c.db(), "select count(*) from CUPOM where NUMERO = :N");
    q.bind(":N", t.numero).exec();
    if (!q.next() || q.value(0).toInt() == 0)
        return t.numero;
    long long maior = std::stoll(t.numero);
    Query m(c.db(), "select NUMERO from CUPOM");
    m.exec();
    while (m.next()) {
        const std::string n = QString::fromStdString(m.texto("NUMERO")).trimmed().toStdString();
        if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() <= 18)
            maior = std::max(maior, std::stoll(n));
    }
    return SeisDigitos(maior + 1);
}

void NotarItem(const std::string &coo, int n, const livro::ItemModelo &i, int casas);

// The vouchers read into the coupon under its number now ("voucher <ident> <COO>") go with the number it is
// recorded under.
void VouchersComONumero(const std::string &coo, const std::string &numero) {
    std::vector<std::string> idents;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, ident, de;
        if (e >> tipo >> ident >> de && tipo == "voucher" && de == coo)
            idents.push_back(ident);
    }
    for (const auto &ident : idents)
        livro::Anotar("voucher " + ident + " " + numero);
}

// After a CONFIRMAR: a coupon it left open under another number (the number fixed, the sale refused after
// it) is the same coupon; the cashier's account of it is noted under its number now, so that the model
// and a restart's reading of the journal follow it.
void SeguirNumero(Caixa &c) {
    auto &t = NumeroTecladoAtual();
    if (!c.aberto()) {
        t = {};
        return;
    }
    const std::string agora = c.s().cupomAberto.numero;
    auto &m = c.modelo;
    if (m.coo.empty() || agora == m.coo)
        return;
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  cupom " << m.coo << " segue aberto como " << agora << std::endl;
    livro::Anotar("abre " + agora + " " + std::to_string(c.passoAbertura));
    for (const auto &[n, i] : m.itens) {
        NotarItem(agora, n, i, c.casas);
        if (i.desconto)
            livro::Anotar("m desc " + agora + " " + std::to_string(n) + " " + std::to_string(i.desconto));
        if (i.cancelado)
            livro::Anotar("m canc " + agora + " " + std::to_string(n));
    }
    VouchersComONumero(m.coo, agora);
    if (m.envio)
        livro::Anotar("m envio " + agora + " 0 " + std::to_string(m.envio->pagar) + " " +
                      std::to_string(m.envio->desconto) + " " + std::to_string(m.envio->acrescimo));
    if (t.coo == m.coo)
        t.coo = agora;
    m.coo = agora;
}

// Ctrl+Q on the main screen; on the card till only with no coupon open: the number fixed before the cards
// are charged names them, but the coupon's recovery row keeps its first number, so a stop after the charge
// resumes the coupon under a number its cards do not name (left to be mended in the program).
bool PodeNumeroCupom(Caixa &c) {
    return c.livre() && (!c.aberto() || !c.cartao);
}

// Ctrl+Q: on the open coupon, a number a recorded coupon holds, its own, one ahead or none (0); on the free
// till, any number (the key is refused).
void NumeroCupom(Caixa &c, Rng &r) {
    const bool aberto = c.aberto();
    const std::string coo = c.s().cupomAberto.numero;
    const long atual = coo.empty() ? 1 : std::stol(coo);
    long numero = std::max(1L, atual + Entre(r, -3, 3));
    if (aberto)
        switch (Entre(r, 0, 3)) {
        case 0: {
            std::vector<long> gravados;
            Query q(c.db(), "select NUMERO from CUPOM");
            q.exec();
            while (q.next()) {
                const std::string n = QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString();
                if (!n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos)
                    gravados.push_back(std::stol(n));
            }
            std::sort(gravados.begin(), gravados.end());
            if (!gravados.empty())
                numero = gravados[Entre(r, 0, static_cast<int>(gravados.size()) - 1)];
            break;
        }
        case 1:
            numero = atual;
            break;
        case 2:
            numero = atual + Entre(r, 1, 3);
            break;
        default:
            numero = 0;
        }
    c.barra();
    c.tecla(Qt::Key_Q, Qt::ControlModifier);
    const bool painel = c.frm().pn_numero_cupom->isVisible();
    if (painel != aberto) {
        FalhaNumeroCupom() = Violacao{"2 número do cupom",
                                      std::string("Ctrl+Q ") +
                                          (aberto ? "com o cupom " + coo + " aberto" : "sem cupom aberto"),
                                      painel ? "painel do número aberto" : "painel do número fechado"};
        c.sossegar();
        return;
    }
    if (painel) {
        if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
            std::cout << "  número " << numero << " para o cupom " << coo << std::endl;
        c.digita(std::to_string(numero));
        c.tecla(Qt::Key_Return);
        if (numero > 0)
            NumeroTecladoAtual() = {coo, SeisDigitos(numero)};
    }
    c.sossegar();
}

// 2. Every key of the number panel did what it says.
Resultado InvarianteNumeroCupom(Caixa &) {
    return std::exchange(FalhaNumeroCupom(), std::nullopt);
}
