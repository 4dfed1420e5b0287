// Opening a coupon.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CouponNumbering.h"
#include "sale/LinhasCupom.h"
#include "sale/RegistroTemp.h"

namespace zv::sale {

using platform::db::Query;

int SaleSession::ParametroCaixa(const char *coluna) {
    return entrada.ParametroCaixa(coluna);
}

void SaleSession::ConsumidorImportado() {
    auto &v = modulo();
    auto &id = cupomAberto.identificacao;
    if (!cupomAberto.vendeDocumento())
        return;
    Query q(conexao(), "select cpf, nome, endereco, bairro, cidade, uf from cliente where codigo = :codigo");
    // A quote or service order carries its customer in VendedorDAV (ClienteDAV is its attendant, or 0).
    q.bind(":codigo", cupomAberto.importacao == TipoImportacao::PreVenda ? v.ClientePreVenda : v.VendedorDAV)
        .exec();
    const bool achou = q.next();
    auto campo = [&](const char *c) { return achou ? q.texto(c) : std::string(); };
    id.ConsumidorCPF = campo("cpf");
    id.ConsumidorNome = campo("nome");
    id.ConsumidorEndereco =
        campo("endereco") + " " + campo("bairro") + "  " + campo("cidade") + "  " + campo("uf");
}

bool SaleSession::Abre_Venda() {
    auto &v = modulo();
    auto &p = principal();
    tela().Timer("TimerTroco", false);

    // Seller: read anew, since an imported pre-sale names the seller of its own coupon only.
    v.IdentificaVendedor = ParametroCaixa("IDENTIFICA_VENDEDOR");
    cupomAberto.codVendedor = 0;
    cupomAberto.nomeVendedor.clear();
    if (v.IdentificaVendedor == 0) {
        bloqueio().Bloquear(false);
        int codigo = 0;
        std::string nome;
        bool escolhido = false;
        try {
            escolhido = janelasVenda().Vendedor(codigo, nome);
        } catch (...) {
            bloqueio().Bloquear(true);
            throw;
        }
        bloqueio().Bloquear(true);
        if (escolhido) {
            cupomAberto.codVendedor = codigo;
            cupomAberto.nomeVendedor = nome;
            tela().MostrarVendedor("Vendedor: " + nome);
        }
    }

    // Number: the largest stored one plus one (a fiscal printer would give its own).
    std::string numero;
    if (p.TipoImpressora != app::TImpressora::Fiscal) {
        numero = CouponNumbering(conexao()).ProximoCOO();
        ctx_.logs.Log("Nova Venda... Numero:" + numero);
    }

    ConsumidorImportado();

    // Receipt header.
    const auto &id = cupomAberto.identificacao;
    const std::string resultado = impressora().ImprimeCabecalhoCupom(
        p.PortaImpressora, numero, id.ConsumidorCPF, cupomAberto.consumidor.nome, id.ConsumidorEndereco,
        id.IdentificaConsumidor);
    tela().MostrarConsumidor(TextoConsumidor());
    if (resultado != "OK") {
        Imprime_display(resultado, Cor::Vermelho);
        pausa().Pausar(1500);
        MarcaPdvAberto();
        return false;
    }

    // Number check: six characters for the number and the CCF.
    if (p.TipoImpressora == app::TImpressora::Fiscal)
        numero = resultado;
    if (numero.size() != 6) {
        Imprime_display(numero, Cor::Vermelho);
        return false;
    }
    cupomAberto.numero = numero;
    cupomAberto.numeroDigitado.clear();

    // The opening time to the second, with its own day: a coupon opened past midnight is dated by it.
    const QDateTime momento = relogio().Agora();
    const QTime agora = momento.time();
    const QTime hora(agora.hour(), agora.minute(), agora.second());
    if (!hora.isValid()) {
        Imprime_display("Hora inválida!", Cor::Vermelho);
        return false;
    }
    cupomAberto.abertura = QDateTime(momento.date(), hora);

    const QDate dia = app::DataDoRegistro(cupomAberto.abertura, p.DataMovimento).date();
    // The previous sale's payments belong to no other coupon: gone before the new row keeps the coupon.
    cupomAberto.LimparPagamentos();
    {
        // The recovery row and the open mark together: a stop between the two would leave a row that
        // blocks its number, or a mark without its row. The row names the document imported into the
        // coupon from the start: a stop before the sale ends never leaves that document claimed for good.
        platform::db::Transaction t(conexao());
        temp.ApagaItensEncerrados(); // the last sold coupon's, left by its sale
        InserirCupomTemp(conexao(),
                         {cupomAberto.numero, cupomAberto.numero, v.IdECF, dia, hora, temp.instancia()});
        temp.GuardaCupom(cupomAberto);
        if (importacao.ImportacaoAbrindo) {
            temp.GuardaImportacao(*importacao.ImportacaoAbrindo);
            temp.ApagaReserva(); // the row names the document now: its claim is no longer this till's to undo
        }
        temp.MarcaPdvAberto(true);
        t.commit();
    }

    Imprime_display("ABRINDO O CUPOM...", Cor::Branco);

    cupom.FlagsAbertura();
    fechamento.VoltarFormas = false;
    cupomAberto.ZerarValores();
    tela().MostrarTotais("R$ 0,00", "000");

    // The coupon's own day and time, as it is recorded: past midnight that is no longer the movement's day.
    grid_topo = LinhasCabecalhoCupom(dia, hora, cupomAberto.numero, v.ExibeEstoqueVenda);
    tela().MostrarCabecalho(grid_topo);
    LimpaItensCupom();

    if (ParametroCaixa("SOLICITA_ID_CUPOM") == 0)
        Comando("alterar_num_cupomClick", &SaleSession::alterar_num_cupomClick);

    MarcaPdvAberto();
    return true;
}

} // namespace zv::sale
