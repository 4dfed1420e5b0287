#include "backoffice/RegistroMovimento.h"

#include "app/Contexto.h"
#include "app/DiscoCheio.h"
#include "backoffice/EditValor.h"
#include "fiscal/base/texto.h"
#include "platform/report/Report.h"
#include "sale/CouponNumbering.h"

namespace zv::backoffice {

namespace {

constexpr char kTitulo[] = "Zorvana";

// The date and time of the fiscal clock as "dd/mm/yyyy hh:nn:ss": the computer's clock unless the till's
// printer is a fiscal one, whose brand this program does not serve ("ERRO").
std::string DataHoraECF(const app::TContexto &contexto, const QDateTime &agora) {
    if (contexto.principal.TipoImpressora == app::TImpressora::Fiscal)
        return "ERRO";
    return agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString();
}

// The fields of the movement's kind; a refusal's text when they cannot be had.
std::optional<std::string> MontarMovimento(app::TContexto &ctx, const PedidoMovimento &p, MovimentoCaixa &m,
                                           const QDateTime &agora) {
    if (p.tipo == TipoMovimento::Sangria) {
        m.indice = ctx.modulo.TotalizadorSangria;
        m.dia = agora.date();
        m.hora = agora.time();
        // The till's current document: its latest coupon.
        if (const auto ultimo = sale::CouponNumbering(ctx.frmmodulo->Local()).MaiorNumero())
            m.COO = base::Aparar(*ultimo);
        m.GNF = ctx.modulo.GNF;
        m.CodSupervisor = p.supervisor;
        return std::nullopt;
    }
    m.indice = ctx.modulo.TotalizadorSuprimento;
    // The time of day as the fiscal clock gives it (characters 12 to 19 of its text).
    const std::string relogio = DataHoraECF(ctx, agora);
    const QString hora = QString::fromStdString(relogio.size() >= 19 ? relogio.substr(11, 8) : relogio);
    m.hora = QTime::fromString(hora, QStringLiteral("hh:mm:ss"));
    m.dia = QDate::fromString(QString::fromStdString(relogio.substr(0, 10)), QStringLiteral("dd/MM/yyyy"));
    if (!m.hora.isValid())
        return "A hora do relógio fiscal não pôde ser lida (\"" + relogio +
               "\"): o suprimento não foi gravado.";
    return std::nullopt;
}

int Vias(app::TContexto &ctx, TipoMovimento tipo) {
    if (tipo == TipoMovimento::Suprimento)
        return 1;
    // HAB_2V_SANGRIA 0 is this table's "yes": a second copy for the supervisor.
    const int dupla =
        ctx.frmmodulo->RetornaIntegerTabela("HAB_2V_SANGRIA", "PARAMETROS", "COD_CAIXA", ctx.modulo.CodCaixa);
    return dupla == 0 ? 2 : 1;
}

void ImprimirVias(app::TContexto &ctx, const PedidoMovimento &p, const DestinoComprovante &destino,
                  const QDateTime &agora) {
    const int vias = Vias(ctx, p.tipo);
    DadosComprovante d;
    d.Data = agora.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    d.Hora = agora.time().toString(QStringLiteral("hh:mm:ss")).toStdString();
    d.Caixa = std::to_string(ctx.modulo.CodCaixa);
    d.Operador = ctx.principal.NomeOperador;
    d.Retirada = p.motivo;
    d.Valor = TEditValor::Formatar(p.centavos).toStdString();
    for (int i = 0; i < vias; ++i) {
        platform::report::Report r;
        PrepararComprovante(r, p.tipo, d);
        destino(r);
    }
}

} // namespace

AvisosMovimento AvisosNoLog(app::TContexto &contexto) {
    return {[&contexto](const std::string &texto) { contexto.logs.Log("Erro: " + texto); },
            [&contexto](const std::string &texto, app::TfrmDialogTipo) {
                contexto.logs.Log(std::string(kTitulo) + ": " + texto);
            }};
}

ResultadoMovimento RegistrarMovimentoCaixa(app::TContexto &ctx, const PedidoMovimento &pedido,
                                           const DestinoComprovante &destino, const AvisosMovimento &avisos,
                                           const std::function<QDateTime()> &agora) {
    ResultadoMovimento r;
    auto recusa = [&](const std::string &texto) {
        r.erro = texto;
        avisos.Recusa(texto);
        return r;
    };
    if (pedido.centavos <= 0)
        return recusa("Favor informar um valor MAIOR que ZERO!");
    // Refused before its voucher prints: a movement half recorded on a full disk leaves the drawer's
    // account wrong.
    if (app::DiscoCheio(ctx)) {
        ctx.logs.Log("Movimento não gravado: disco do banco de dados cheio");
        return recusa("Disco cheio! Não há espaço no disco do banco de dados para gravar o movimento.\r"
                      "Libere espaço no disco e tente de novo.");
    }
    MovimentoCaixa m;
    m.tipo = pedido.tipo;
    m.centavos = pedido.centavos;
    m.motivo = pedido.motivo;
    m.IdECF = ctx.modulo.IdECF;
    m.DataMovimento = ctx.principal.DataMovimento;
    m.CodOperador = ctx.principal.CodOperador;
    m.CodCaixa = ctx.modulo.CodCaixa;
    if (const auto erro = MontarMovimento(ctx, pedido, m, agora()))
        return recusa(*erro);

    try {
        r.codigo = GravarMovimento(ctx.frmmodulo->Local(), m);
    } catch (const std::exception &e) {
        r.erro = std::string("Não foi possível gravar o movimento: ") + e.what();
        ctx.logs.Log(r.erro);
        avisos.Mensagem(r.erro, app::tdtErro);
        return r;
    }
    r.gravado = true;

    // A voucher that did not print is said so; the movement stays.
    try {
        ImprimirVias(ctx, pedido, destino, agora());
        r.impresso = true;
        avisos.Mensagem("Procedimento concluído com sucesso!", app::tdtInfo);
    } catch (const std::exception &e) {
        r.erro = "O movimento " + r.codigo + " foi gravado, mas o comprovante não foi impresso: " + e.what();
        ctx.logs.Log(r.erro);
        avisos.Mensagem(r.erro, app::tdtErro);
    }
    return r;
}

} // namespace zv::backoffice
