#include "sale/SaleRecordWriter.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/ControlePosto.h"
#include "sale/CouponNumbering.h"
#include "sale/RecoveryStore.h"
#include "sale/RegistrosCupom.h"
#include "sale/VoucherTroca.h"

#include <QDir>

#include <algorithm>

namespace zv::sale {

using platform::db::Query;

namespace {

// Text cut to at most n characters (not bytes).
std::string primeiros(const std::string &texto, int n) {
    return QString::fromStdString(texto).left(n).toStdString();
}

} // namespace

SaleRecordWriter::SaleRecordWriter(app::TContexto &contexto, platform::db::Conexao &local)
    : ctx_(contexto), db_(local) {}

std::string SaleRecordWriter::Gravar(RegistroVenda &venda) {
    try {
        platform::db::Transaction t(db_);
        etapa_ = "2";
        const std::string numero = numeroLivre(venda.cupom.numero);
        const std::string chave = ChaveCupom(ctx_.modulo.IdECF, numero);
        // The coupon row and the consumer row name the same customer: looked up once.
        const std::optional<long long> cliente = clienteExistente(venda.cupom.consumidor.codigo);
        gravarCupom(venda, numero, chave, cliente);
        encerrarCupomAberto(chave);

        etapa_ = "3";
        gravarItens(venda, chave);
        guardarAbastecimentos(venda);
        etapa_ = "4";
        gravarFormas(venda, chave);
        resgatarVoucher(venda, chave);
        gravarGerencial(venda);
        etapa_ = "6";
        gravarConsumidor(chave, venda.cupom, cliente);
        t.commit();
        // Only once it stands: a failure leaves the coupon its number, so the next try checks it afresh.
        venda.cupom.numero = numero;
        return chave;
    } catch (const EVoucherTroca &) {
        throw;
    } catch (const std::exception &e) {
        throw ERegistroVenda(e.what(), etapa_);
    }
}

std::string SaleRecordWriter::numeroLivre(const std::string &pedido) {
    const std::string numero = CouponNumbering(db_).NumeroLivre(pedido);
    if (numero == pedido)
        return numero;
    const long long valor = std::stoll(numero);
    ctx_.logs.Log("Nova sequencia Modificada... Novo Numero:" + std::to_string(valor));
    Query(db_, "update sequencia set numero = :numero").bind(":numero", std::to_string(valor + 1)).exec();
    return numero;
}

std::optional<long long> SaleRecordWriter::clienteExistente(const std::string &codigo) {
    const std::optional<long long> cliente = ClienteCadastrado(db_, codigo);
    // The customer table is keyed for the back office's customers: a code it does not hold is kept in
    // the consumer row's data only, rather than losing the sale on the reference.
    if (!cliente && !app::SomenteNumeros(codigo).empty())
        ctx_.logs.Log("Cliente " + codigo + " não cadastrado no caixa; cupom gravado sem código de cliente.");
    return cliente;
}

void SaleRecordWriter::gravarCupom(const RegistroVenda &v, const std::string &numero,
                                   const std::string &chave, std::optional<long long> cliente) {
    auto &m = ctx_.modulo;
    auto &p = ctx_.principal;
    const Cupom &c = v.cupom;
    const DocumentoEmitido doc = c.documento.value_or(DocumentoEmitido{});

    // From the settings row the confirmation read once, when it did.
    int serie = 0;
    if (ctx_.frmmodulo) {
        serie = ctx_.frmmodulo->RetornaIntegerTabela("NFCE_SERIE", "PARAMETROS", "COD_CAIXA", m.CodCaixa);
    } else {
        Query q(db_, "select NFCE_SERIE from PARAMETROS where COD_CAIXA = :caixa");
        q.bind(":caixa", m.CodCaixa).exec();
        if (q.next())
            serie = static_cast<int>(q.inteiro("NFCE_SERIE"));
    }
    // A note keeps the series it was issued under (its key's), whatever the settings say since.
    const int serieAtual = serie;
    if (c.tipoDocumento == TipoDocumento::NFCe && doc.chave.size() == 44 &&
        doc.chave.find_first_not_of("0123456789") == std::string::npos)
        serie = std::stoi(doc.chave.substr(22, 3));
    int vendedor = m.IdentificaVendedor == 0 ? c.codVendedor : p.CodOperador;
    if (c.codVendedor == 0)
        vendedor = p.CodOperador;

    // The document's data goes with the row itself, keyed by this coupon (never by the note number
    // alone, which another series or an older numbering may share).
    int nfceNum = 0, offline = 0;
    std::string chaveNfce, protocolo, chaveOff, cancelada;
    switch (c.tipoDocumento) {
    case TipoDocumento::NFCe:
        nfceNum = doc.numero;
        cancelada = "N";
        protocolo = doc.protocolo;
        chaveNfce = doc.chave;
        if (!doc.autorizada && doc.contingencia) {
            offline = 1;
            chaveOff = doc.caminho;
        }
        break;
    case TipoDocumento::SAT:
        nfceNum = doc.numero;
        chaveNfce = doc.caminho;
        cancelada = "N";
        break;
    case TipoDocumento::Comprovante:
        offline = 2;
        cancelada = "N";
        chaveNfce = doc.caminho;
        if (chaveNfce.empty()) {
            const std::string pasta =
                ctx_.frmmodulo ? ctx_.frmmodulo->RetornaStringTabela("PASTA_XML_COMPROVANTES", "PARAMETROS",
                                                                     "COD_CAIXA", m.CodCaixa)
                               : std::string();
            chaveNfce = QDir(QString::fromStdString(pasta))
                            .filePath(QString::fromStdString("CP" + numero + ".xml"))
                            .toStdString();
        }
        break;
    }

    LinhaCupom l = LinhaDoCaixa(chave, numero, c.abertura, m, p, c.identificacao);
    l.qtdItens = c.quantidadeItens;
    ValoresDoCupomGravado(l, c, c.totalPagar, m.CasasDecimais);
    l.valorPago = c.pago;
    l.valorTroco = c.troco;
    l.codCliente = cliente;
    l.codVendedor = vendedor;
    l.documento = DocumentoDoCupom{nfceNum, chaveNfce, cancelada, protocolo, chaveOff, offline, serie};
    InserirCupom(db_, l);

    // The note's number is used once the sale holds it: the numbering moves on in the same transaction,
    // so an interrupted sale rebuilds its own number (and finds its note) instead of issuing another.
    if (c.tipoDocumento == TipoDocumento::NFCe && doc.numero > 0 && serie == serieAtual)
        app::AvancaNumeroNFCe(db_, ctx_.modulo.CodCaixa, doc.numero, ctx_.frmmodulo.get());
}

void SaleRecordWriter::encerrarCupomAberto(const std::string &chave) {
    RecoveryStore temp(db_, ctx_.modulo.CodCaixa, ctx_.frmmodulo.get(), ctx_.principal.InstanciaCupom);
    const std::string pedido = temp.LerPedidoModulo();
    // The till's order number moves past the one an order's sale holds with the sale, so that a stop after
    // the sale never gives that number to the next order.
    if (!pedido.empty())
        platform::db::Query(
            db_, "update PARAMETROS set MODULO_NUMPED = MODULO_NUMPED + 1 where COD_CAIXA = :CAIXA")
            .bind(":CAIXA", ctx_.modulo.CodCaixa)
            .exec();
    // The order program's order the coupon sold goes with the sale, in its transaction.
    if (!pedido.empty())
        platform::db::Query(db_, "update CUPOM set PEDIDO_MODULO = :PEDIDO where CODIGO = :CODIGO")
            .bind(":PEDIDO", pedido)
            .bind(":CODIGO", chave)
            .exec();
    // The table or comanda the coupon sold is closed in the back office once the sale stands: what that
    // closing needs is recorded with the sale, so a stop before it is done has the next start do it.
    if (const auto i = temp.LerImportacao();
        i && (i->tipo == TipoImportacao::Mesa || i->tipo == TipoImportacao::Comanda)) {
        RecoveryStore::ReservaLocal fim{i->tipo, i->codigo, i->anterior, true};
        fim.vendido = true;
        fim.pedidos = i->pedidos;
        temp.GuardaReserva(fim);
    }
    // The recovery row goes with the till's open mark; the item rows are left to the next opening.
    temp.EncerraTemp();
}

void SaleRecordWriter::gravarItens(const RegistroVenda &v, const std::string &chave) {
    GravadorCupomItem gravador(ctx_, db_, TabelaCupomItem::Venda);
    for (const auto &i : v.cupom.itens)
        gravador.Inserir(chave, i);
}

void SaleRecordWriter::guardarAbastecimentos(const RegistroVenda &v) {
    if (!ctx_.modulo.HabPosto)
        return;
    // Sold with the sale, waiting for the concentrator's mark: a stop before the concentrator hears of them
    // leaves them to the deliveries' timer, never claimed in the concentrator for good nor offered again.
    for (const ItemCupom *i : v.cupom.vivos())
        if (i->abastecimento > 0)
            ControlePosto::GuardaBaixaAbastecimento(db_, i->abastecimento);
}

void SaleRecordWriter::gravarFormas(const RegistroVenda &v, const std::string &chave) {
    // Payment rows a confirmation of an earlier version left under "temp" go with the sale.
    Query(db_, "delete from CUPOM_FORMA where COD_CUPOM = :COD_CUPOM").bind(":COD_CUPOM", "temp").exec();
    for (int n = 1; n <= 3; ++n) {
        const auto &f = v.formas[n - 1];
        if (!(f.valor > base::Currency()))
            continue;
        InserirCupomForma(db_, {chave + app::CompletaZeros(std::to_string(n), 3), chave, f.forma, f.valor, n,
                                "CUPOM NAO FISCAL", f.formaTipo});
    }
}

void SaleRecordWriter::resgatarVoucher(const RegistroVenda &v, const std::string &chave) {
    // A TROCA payment is the value of the voucher the coupon holds, redeemed here or the sale refused. A
    // voucher typed and then replaced by other payments was not spent: it stays the customer's.
    for (const auto &f : v.formas) {
        if (!(f.valor > base::Currency()) || !FormaTroca(f.forma))
            continue;
        if (v.cupom.voucherTroca.empty())
            throw EVoucherTroca("Pagamento TROCA sem voucher de troca: venda não gravada.");
        ResgataVoucher(db_, {v.cupom.voucherTroca, f.valor, v.cupom.total, chave, ctx_.principal.CodOperador,
                             QDateTime::currentDateTime()});
    }
}

void SaleRecordWriter::gravarGerencial(const RegistroVenda &v) {
    if (!v.gerencial)
        return;
    etapa_ = "5";
    const auto &g = *v.gerencial;
    const std::string coo = app::CompletaZeros(app::SomenteNumeros(g.coo), 6);
    if (coo == "000000")
        return;
    // The managerial row's key is the coupon key of the number saved when the crediário receipt began.
    const std::string codigo = ChaveCupom(ctx_.modulo.IdECF, coo);
    app::GravarRelatorioGerencial(db_, {codigo, ctx_.modulo.IdECF, coo, g.gnf, g.grg, g.dia, g.hora},
                                  ctx_.principal.DataMovimento);
}

void SaleRecordWriter::gravarConsumidor(const std::string &chave, const Cupom &cupom,
                                        std::optional<long long> cliente) {
    const ConsumidorCupom &c = cupom.consumidor;
    const VeiculoCupom &v = cupom.veiculo;
    Query q(db_,
            "insert into CUPOM_CONSUMIDOR (CODIGO, EX, COD_CLIENTE, NOME, ENDERECO, CIDADE, UF, CEP, CPF, "
            "PLACA, KM, VENDEDOR) values (:CODIGO, 0, :COD_CLIENTE, :NOME, :ENDERECO, :CIDADE, :UF, :CEP, "
            ":CPF, :PLACA, :KM, :VENDEDOR)");
    q.bind(":CODIGO", chave)
        .bind(":NOME", primeiros(c.nome, 80))
        .bind(":ENDERECO", primeiros(c.endereco, 80))
        .bind(":CIDADE", primeiros(c.cidade, 50))
        .bind(":UF", primeiros(c.uf, 2))
        .bind(":CEP", primeiros(c.cep, 9))
        .bind(":CPF", primeiros(c.cpf, 18))
        .bind(":PLACA", primeiros(v.Placa, 10))
        .bind(":KM", primeiros(v.Km, 10))
        .bind(":VENDEDOR", primeiros(v.NomeVendedorCupom, 50));
    if (cliente)
        q.bind(":COD_CLIENTE", *cliente);
    else
        q.bindNull(":COD_CLIENTE", QMetaType::Int);
    q.exec();
}

} // namespace zv::sale
