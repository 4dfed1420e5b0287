/*
 * Joins the card-payment component to the till: its events end up in the sale's record, the
 * dialogs, the voucher printer and the log. The constructor reads the saved record and wires the
 * handlers; ConfigurarTEF then sets the options and starts the manager. During a payment the
 * handlers move the sale's status and mark its payments confirmed or cancelled, saving the record
 * as they go. That record, the manager's backups and the CUPOM table later decide a transaction
 * left pending. InterromperFluxo is the shared flag by which a waiting handler learns that it must
 * stop.
 */
#include "app/TEFPrincipal.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frExibeMensagem.h"
#include "app/frMenuTEF.h"
#include "app/frObtemCampo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/QRCodeBitmap.h"
#include "tef/ComprovanteOperacao.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zv::app {

using namespace tef;
namespace ui = platform::ui;

namespace {

// The manager's confirmation codes of a pending transaction.
constexpr uint32_t kConfirmar = 12833;
constexpr uint32_t kDesfazer = 12849;

// The separator goes only between lines: "a" and "b" joined by "\r\n" give "a\r\nb", and an empty
// list gives "".
std::string juntar(const std::vector<std::string> &linhas, const char *separador) {
    std::string t;
    for (size_t i = 0; i < linhas.size(); ++i)
        t += (i ? separador : "") + linhas[i];
    return t;
}

// The enum's value is the index, so the names must stay in the enum's order.
const char *nomeParceladoPor(TFscTEFRespParceladoPor p) {
    constexpr const char *nomes[] = {"parcNenhum", "parcADM", "parcLoja"};
    return nomes[p];
}

std::string numero(double v) {
    return base::NumeroParaTexto(v, ',');
}

// Shows a TEF dialog: the dialog driver, when there is one, sees it on screen (tests press its keys).
int exibir(QDialog &dialogo, const std::string &texto) {
    auto &plataforma = ui::PlataformaUi::Instancia();
    if (auto *driver = plataforma.Driver()) {
        const ui::InfoDialogo info{texto, dialogo.windowTitle().toStdString(), ui::InfoDialogo::Tipo::Info,
                                   false};
        // exec() below blocks, so the call is queued and runs inside the dialog's own loop. With
        // the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialogo, [driver, info, &dialogo] { driver->Exibido(info, &dialogo); });
    }
    // The operator answers even while the component holds the input lock.
    const bool bloqueada = plataforma.EntradaBloqueada();
    plataforma.BloquearEntrada(false);
    const int r = dialogo.exec();
    // Puts back the state found on entry instead of locking outright, so a dialog shown while the
    // input was free leaves it free.
    plataforma.BloquearEntrada(bloqueada);
    return r;
}

} // namespace

TTEFPrincipal::TTEFPrincipal(TContexto &contexto, TVenda &venda, QWidget *janela)
    : ctx_(contexto), venda_(venda), janela_(janela) {
    // What the record held at the last run: its coupon settles a transaction a crash left pending.
    venda_.Ler();

    FscTEFD1.SetMultiplosCartoes(true);
    FscTEFD1.SetAutoFinalizarCupom(false);
    FscTEFD1.SetEsperaSTS(7);
    auto &s = ctx_.settings;
    const std::string pasta = platform::os::PastaDoPrograma();
    // A blocking queued call from the main thread to itself would deadlock, so there the task runs
    // directly. Any other thread waits until the main thread has finished the task.
    payGoWeb_ = &FscTEFD1.CriarGP<TFscTEFDPayGoWeb>([](const std::function<void()> &tarefa) {
        // The client's idle processing runs on the main thread, like everything that touches the screen.
        if (QThread::currentThread() == qApp->thread())
            tarefa();
        else
            QMetaObject::invokeMethod(qApp, tarefa, Qt::BlockingQueuedConnection);
    });
    auto &gp = *payGoWeb_;
    // The till's one manager is current from the start, so nothing ever names another kind to the cashier.
    FscTEFD1.SetGPAtual(gpPayGoWeb);
    gp.ArqLOG = pasta + "TEF.log";
    gp.Habilitado = true;
    gp.SetPortaPinPad(3);
    gp.SetSuportaViasDiferenciadas(true);
    gp.SetUtilizaSaldoTotalVoucher(false);
    gp.SetConfirmarTransacoesPendentes(true);
    gp.SetPerguntarCartaoDigitadoAposCancelarLeitura(false);
    // The client library is looked for in the program folder, never along the library search path.
    gp.SetPathDLL(platform::os::NormalizarCaminho(s.Ler("TEF", "PathDLL", pasta)));
    gp.SetDiretorioTrabalho(
        platform::os::NormalizarCaminho(s.Ler("TEF", "DiretorioTrabalho", pasta + "TEF/PGWeb")));

    // The handlers forward to this object through a captured `this`, so it must stay alive and in
    // place while the component can raise events.
    FscTEFD1.OnExibeMsg = [this](TFscTEFDOperacaoMensagem o, const std::string &m, int &r) {
        FscTEFD1ExibeMsg(o, m, r);
    };
    FscTEFD1.OnAguardaResp = [this](const std::string &a, int t, bool &i) { FscTEFD1AguardaResp(a, t, i); };
    FscTEFD1.OnAntesFinalizarRequisicao = [this](TFscTEFDReq &r) { FscTEFD1AntesFinalizarRequisicao(r); };
    FscTEFD1.OnBloqueiaMouseTeclado = [this](bool b, bool &t) { FscTEFD1BloqueiaMouseTeclado(b, t); };
    FscTEFD1.OnComandaECF = [this](TFscTEFDOperacaoECF o, TFscTEFDResp &r, int &ret) {
        FscTEFD1ComandaECF(o, r, ret);
    };
    // The subtotal, payment and linked-voucher commands need no work here: they answer 1, the
    // value FscTEFD1ComandaECF also gives for success.
    FscTEFD1.OnComandaECFSubtotaliza = [](double, int &ret) { ret = 1; };
    FscTEFD1.OnComandaECFPagamento = [](const std::string &, double, int &ret) { ret = 1; };
    FscTEFD1.OnComandaECFAbreVinculado = [](const std::string &, const std::string &, double, int &ret) {
        ret = 1;
    };
    FscTEFD1.OnComandaECFImprimeVia = [this](TFscTEFDTipoRelatorio t, int v,
                                             const std::vector<std::string> &i,
                                             int &ret) { FscTEFD1ComandaECFImprimeVia(t, v, i, ret); };
    FscTEFD1.OnInfoECF = [this](TFscTEFDInfoECF o, std::string &r) { FscTEFD1InfoECF(o, r); };
    FscTEFD1.OnDepoisConfirmarTransacoes = [this](TFscTEFDRespostasPendentes &r) {
        FscTEFD1DepoisConfirmarTransacoes(r);
    };
    FscTEFD1.OnDepoisCancelarTransacoes = [this](TFscTEFDRespostasPendentes &r) {
        FscTEFD1DepoisCancelarTransacoes(r);
    };
    FscTEFD1.OnExibeQRCode = [this](const std::string &d) { FscTEFD1ExibeQRCode(d); };
    FscTEFD1.OnProcessarMensagens = [this] { processarMensagens(); };

    gp.SetOnAguardaPinPad(
        [this](TFscTEFPGWebAPIOperacaoPinPad o, bool &c) { FscTEFD1PayGoWebAguardaPinPad(o, c); });
    gp.SetOnExibeMensagem([this](const std::string &m, TFscTEFPGWebAPITerminalMensagem t, int ms) {
        PayGoWebExibeMensagem(m, t, ms);
    });
    gp.SetOnExibeMenu([this](const std::string &t, const std::vector<std::string> &o, int &i, bool &c) {
        FscTEFD1PayGoWebExibeMenu(t, o, i, c);
    });
    gp.SetOnObtemCampo([this](const TFscTEFPGWebAPIDefinicaoCampo &d, std::string &r, bool &v, bool &c) {
        FscTEFD1PayGoWebObtemCampo(d, r, v, c);
    });
    gp.OnAvaliarTransacaoPendente = [this](uint32_t &st, const std::string &m, TFscTEFDResp &r) {
        FscTEFD1PayGoWebAvaliarTransacaoPendente(st, m, r);
    };
}

TTEFPrincipal::~TTEFPrincipal() = default;

void TTEFPrincipal::log(const std::string &linha) {
    ctx_.logs.Log(linha);
}

// Handlers of keys, clicks and timers run inside this call, so the state of this object may have
// changed when it returns. That is also how a stop can be asked for during a wait.
void TTEFPrincipal::processarMensagens() {
    QApplication::processEvents();
}

// Every real change of status except the one to stsLivre is saved at once, so the record on disk
// follows the sale. Going to stsLivre writes nothing: the file keeps the last sale, which
// DecisaoPendente can still consult. A failed save is logged, and the new status stands in memory.
void TTEFPrincipal::SetStatusVenda(TStatusVenda status) {
    if (status == venda_.Status)
        return;
    venda_.Status = status;
    if (status != TStatusVenda::stsLivre) {
        try {
            venda_.Gravar();
        } catch (const std::exception &e) {
            log(e.what());
        }
    }
}

// The options and the identification are set before Inicializar, and the pinpad greeting comes
// after it, when the manager has been started. Nothing is caught here, so a failure to start
// reaches the caller.
void TTEFPrincipal::ConfigurarTEF() {
    // 1.
    FscTEFD1.SetArqLOG(platform::os::PastaDoPrograma() + "wawawawa.txt");
    // 2.
    FscTEFD1.SetTrocoMaximo(0);
    FscTEFD1.SetImprimirViaClienteReduzida(false);
    FscTEFD1.SetMultiplosCartoes(true);
    FscTEFD1.SetConfirmarAntesDosComprovantes(true);
    FscTEFD1.SetNumeroMaximoCartoes(3);
    FscTEFD1.SuportaDesconto = true;
    FscTEFD1.SuportaSaque = true;
    // 3.
    FscTEFD1.Identificacao.SetSoftwareHouse("Zorvana");
    FscTEFD1.Identificacao.SetRegistroCertificacao("");
    FscTEFD1.Identificacao.SetNomeAplicacao("Zorvana");
    FscTEFD1.Identificacao.SetVersaoAplicacao("1.0");
    // 4.
    payGoWeb_->SetExibicaoQRCode(qreAuto);
    // 5.
    FscTEFD1.Inicializar(gpPayGoWeb);
    // 6.
    FscTEFD1.ExibirMensagemPinPad("Zorvana PDV");
}

// Only the operator's text is displayed. An empty text means "leave the display alone", while a
// single blank is passed on and wipes it; callers therefore send " " to remove a message. Pending
// events are processed in either case.
void TTEFPrincipal::MensagemTEF(const std::string &MsgOperador, const std::string &) {
    if (!MsgOperador.empty() && OnDisplay)
        OnDisplay(MsgOperador);
    processarMensagens();
}

// The text and the time choose among three behaviours. An empty text clears the message of the
// given terminal; a negative time puts a standing message on the operator's display and returns at
// once; zero or more opens a modal dialog with that time as its waiting time. So the 5000 passed
// by FscTEFD1ExibeMsg holds the caller until the dialog ends.
void TTEFPrincipal::PayGoWebExibeMensagem(const std::string &Mensagem,
                                          TFscTEFPGWebAPITerminalMensagem Terminal,
                                          int MilissegundosExibicao) {
    if (Mensagem.empty()) {
        if (Terminal == tmOperador)
            MensagemTEF(" ", "");
        else if (Terminal == tmCliente)
            MensagemTEF("", " ");
        return;
    }
    // A standing message for a terminal other than the operator's alone is not displayed here.
    if (MilissegundosExibicao < 0) {
        if (Terminal == tmOperador)
            MensagemTEF(Mensagem, "");
        return;
    }
    TFormExibeMensagem dialogo(janela_);
    dialogo.SetMensagem(Mensagem);
    dialogo.TempoEspera = MilissegundosExibicao;
    exibir(dialogo, Mensagem);
}

// --- Handlers of FscTEFD1 ----------------------------------------------------------------------------

void TTEFPrincipal::FscTEFD1ExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem,
                                     int &AModalResult) {
    switch (Operacao) {
    case opmOK:
        if (FscTEFD1.GPAtual() == gpPayGoWeb)
            PayGoWebExibeMensagem(Mensagem, tmOperador, 5000);
        else
            ui::CaixaMensagem(janela_, Mensagem, "TEF", ui::InfoDialogo::Tipo::Info);
        break;
    case opmYesNo:
        // The only case that writes AModalResult; the others leave the caller's value. Any answer
        // but yes gives 7, and the pending-transaction handler looks only for mrYes.
        AModalResult =
            ui::CaixaMensagem(janela_, Mensagem, "TEF", ui::InfoDialogo::Tipo::Pergunta, true) ? mrYes : 7;
        break;
    case opmExibirMsgOperador:
        MensagemTEF(Mensagem, "");
        break;
    case opmRemoverMsgOperador:
        MensagemTEF(" ", "");
        break;
    case opmExibirMsgCliente:
        MensagemTEF("", Mensagem);
        break;
    case opmRemoverMsgCliente:
        MensagemTEF("", " ");
        break;
    case opmDestaqueVia:
        // A pause of 15 * 200 ms = 3 s, cut into slices so that the window goes on repainting and
        // taking input.
        for (int i = 0; i < 15; ++i) {
            QThread::msleep(200);
            processarMensagens();
        }
        break;
    }
}

void TTEFPrincipal::FscTEFD1AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper) {
    // The flag is cleared as it is used, so one request to stop ends one wait and not the next one
    // too.
    if (InterromperFluxo) {
        InterromperFluxo = false;
        Interromper = true;
        return;
    }
    const auto gp = FscTEFD1.GPAtual();
    if (gp == gpCliSiTef || gp == gpVeSPague || gp == gpPayGoWeb) {
        // Lifting the lock makes this test false on the following calls, so the hint is logged
        // once for each time the keyboard was locked and not on every poll.
        if (Arquivo == "23" && FscTEFD1.TecladoBloqueado()) {
            FscTEFD1.BloquearMouseTeclado(false);
            log("Aguardando Resposta do Pinpad.  Pressione <ESC> para Cancelar");
            InterromperFluxo = false;
        }
    } else if (SegundosTimeOut != ultimaEspera_) {
        // Logged when the number of seconds changes, not on each call, as the same value can
        // arrive many times.
        log("Aguardando: " + Arquivo + " " + std::to_string(SegundosTimeOut));
        ultimaEspera_ = SegundosTimeOut;
    }
    processarMensagens();
}

void TTEFPrincipal::FscTEFD1AntesFinalizarRequisicao(TFscTEFDReq &Req) {
    log("Enviando: " + Req.Header() + " ID: " + std::to_string(Req.ID()));
    // A stop left over from an earlier request must not cancel this one, and the zero lets the
    // first non-zero wait be logged even if it equals the last one seen.
    InterromperFluxo = false;
    ultimaEspera_ = 0;
}

void TTEFPrincipal::FscTEFD1BloqueiaMouseTeclado(bool Bloqueia, bool &Tratado) {
    if (janela_)
        janela_->setEnabled(!Bloqueia);
    // Disabling the window is not reported as having handled the lock, whether or not there is a
    // window.
    Tratado = false;
}

// Turns the component's commands into changes of the sale and exceptions into the answer 0. The
// two endings log the failures they catch themselves, and those still answer 1.
void TTEFPrincipal::FscTEFD1ComandaECF(TFscTEFDOperacaoECF Operacao, TFscTEFDResp &, int &RetornoECF) {
    try {
        switch (Operacao) {
        case opeFechaGerencial:
        case opeFechaVinculado:
            // Closing a voucher finishes only a sale in stsOperacaoTEF; one in another state, such
            // as a cancelled sale, keeps its status.
            if (StatusVenda() == TStatusVenda::stsOperacaoTEF)
                SetStatusVenda(TStatusVenda::stsFinalizada);
            break;
        case opeSubTotalizaCupom:
            // Only a sale just started moves on to payment, so a repeated subtotal can't pull a
            // later status back.
            if (StatusVenda() == TStatusVenda::stsIniciada)
                SetStatusVenda(TStatusVenda::stsEmPagamento);
            break;
        case opeFechaCupom:
            FinalizarVendaTef();
            break;
        case opeCancelaCupom:
            CancelarVendaTef();
            break;
        default:
            break;
        }
        RetornoECF = 1;
    } catch (const std::exception &) {
        RetornoECF = 0;
    }
}

void TTEFPrincipal::FscTEFD1ComandaECFImprimeVia(TFscTEFDTipoRelatorio, int,
                                                 const std::vector<std::string> &ImagemComprovante,
                                                 int &RetornoECF) {
    // The layout is loaded anew for each copy from the program folder, so the Report folder must
    // be installed beside the program.
    const std::string modelo = platform::os::PastaDoPrograma() + "Report/ComprovanteTEF.fr3";
    platform::report::Report fxReportTef;
    fxReportTef.loadFromFile(QString::fromStdString(modelo));
    fxReportTef.setVariable("texto", QString::fromStdString(juntar(ImagemComprovante, "\r\n")));
    if (!fxReportTef.prepare())
        throw std::runtime_error("Não foi possível preparar o comprovante TEF");
    platform::report::PrintOptions opcoes;
    // The till's voucher printer (empty: the default printer); a name ending in ".pdf" files each copy
    // as a PDF beside it.
    const std::string impressora = ctx_.settings.Ler("TEF", "ImpressoraComprovante", "");
    QString destino = QString::fromStdString(impressora);
    // The counter keeps copies from overwriting each other: with "/tmp/tef.pdf" and the counter at
    // 0, the first copy goes to "/tmp/tef-1.pdf" and the second to "/tmp/tef-2.pdf".
    if (destino.endsWith(".pdf", Qt::CaseInsensitive)) {
        destino.chop(4);
        opcoes.outputFile = QString("%1-%2.pdf").arg(destino).arg(++viasImpressas_);
    } else {
        opcoes.printer = destino;
    }
    opcoes.documentName = "Comprovante TEF";
    if (!fxReportTef.print(opcoes))
        throw std::runtime_error("Não foi possível imprimir o comprovante TEF");
    // Set only after the copy was printed; a failure to prepare or print leaves by exception
    // instead.
    RetornoECF = 1;
}

void TTEFPrincipal::FscTEFD1InfoECF(TFscTEFDInfoECF Operacao, std::string &Retorno) {
    switch (Operacao) {
    case ineSubTotal:
        // Amounts are handed over as text with a comma as the decimal separator.
        Retorno = numero(venda_.TotalVenda().ToDouble());
        break;
    case ineEstadoECF:
        // Every status but started and in payment reads as "L", finished and cancelled sales
        // included. FinalizarVendaTef and CancelarVendaTef rely on this by changing the status
        // before they let the component print.
        switch (StatusVenda()) {
        case TStatusVenda::stsIniciada:
            Retorno = "V";
            break;
        case TStatusVenda::stsEmPagamento:
            Retorno = "P";
            break;
        default:
            Retorno = "L";
        }
        break;
    case ineTotalAPagar:
        // What the sale holds as paid, less what the pending answers already cover: 100.00 - 40.00
        // gives 60.00. The rounding removes the residue that subtracting doubles can leave.
        Retorno = numero(
            ArredondarCentavos(venda_.TotalPago().ToDouble() - FscTEFD1.RespostasPendentes().TotalPago()));
        break;
    }
}

// Finds the sale's payment for an answer of the manager, first by network, NSU and exact amount,
// then by network and NSU alone. A card asked for 50.00 and approved at 52.00 misses the first
// search and is found by the second. Returns nullptr when nothing fits; an empty NSU never matches
// in the second search. The pointer leads into the sale's own list, so it is good only while that
// list is unchanged.
TPagamento *TTEFPrincipal::pagamento(const TFscTEFResp &r) {
    if (auto *p = venda_.Pagamentos.AcharPagamento(r.Rede, r.NSU, base::Currency::FromDouble(r.ValorTotal)))
        return p;
    // A manager may approve another amount than asked (a surcharge): the network's NSU names the card.
    TPagamento *achado = nullptr;
    for (auto &p : venda_.Pagamentos.itens)
        if (!r.NSU.empty() && p.Rede == r.Rede && p.NSU == r.NSU) {
            // Two payments with the same network and NSU can't be told apart without the amount,
            // so neither is marked.
            if (achado)
                return nullptr;
            achado = &p;
        }
    return achado;
}

// Marks the payments whose transactions the manager has confirmed. An answer without a matching
// payment is only logged.
void TTEFPrincipal::FscTEFD1DepoisConfirmarTransacoes(TFscTEFDRespostasPendentes &RespostasPendentes) {
    for (const auto &r : RespostasPendentes) {
        log("Confirmado: " + r->Header + " ID: " + std::to_string(r->ID));
        log("- Rede: " + r->Rede + ", NSU: " + r->NSU);
        log("- Parcelas: " + std::to_string(r->QtdParcelas) +
            ", parcelado por: " + nomeParceladoPor(r->ParceladoPor));
        log(std::string("- É Débito: ") + (r->Debito ? "-1" : "0") + ", É Crédito: " +
            (r->Credito ? "-1" : "0") + ", Valor: " + base::FormatarValorBr(r->ValorTotal, "###,###,##0.00"));
        log("- Campo 11: " + r->Conteudo.LeInformacao(11, 0).AsString());
        if (auto *p = pagamento(*r))
            p->Confirmada = true;
    }
    try {
        // One save after the loop stores all the marks together; if it fails they remain in memory
        // and the error goes to the log.
        venda_.Gravar();
    } catch (const std::exception &e) {
        log(e.what());
    }
}

// The counterpart for undone transactions: the payment is flagged and stays in the list, so the
// record still shows which card was involved.
void TTEFPrincipal::FscTEFD1DepoisCancelarTransacoes(TFscTEFDRespostasPendentes &RespostasPendentes) {
    for (const auto &r : RespostasPendentes) {
        log("Cancelada: " + r->Header + " ID: " + std::to_string(r->ID));
        log("- Rede: " + r->Rede + ", NSU: " + r->NSU);
        if (auto *p = pagamento(*r))
            p->Cancelada = true;
    }
    try {
        venda_.Gravar();
    } catch (const std::exception &e) {
        log(e.what());
    }
}

void TTEFPrincipal::FscTEFD1ExibeQRCode(const std::string &Dados) {
    QImage codigo;
    try {
        printing::DesenharQRCodeBitmap(Dados, codigo, printing::qrUTF8NoBOM);
    } catch (const std::exception &e) {
        // Returning here leaves OnExibeImagem uncalled, so the image file of an earlier code is
        // not displayed in place of this one.
        log(std::string("Erro no QR Code do TEF: ") + e.what());
        return;
    }
    // A quiet zone of two modules around the code.
    QImage bitmap(codigo.width() + 2, codigo.height() + 2, QImage::Format_Mono);
    bitmap.fill(1);
    {
        QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        // Drawn at (1, 1) in an image two pixels larger each way: a 25-pixel code sits in a
        // 27-pixel bitmap with one white pixel on every side.
        p.drawImage(1, 1, codigo);
        // The painter must let go of the image before it is converted.
        p.end();
        bitmap = rgb.convertToFormat(QImage::Format_Mono);
    }
    // The name is fixed and each code overwrites the last, so the receiver has to load the file
    // while it still holds this code.
    const std::string arquivo = platform::os::PastaDoPrograma() + "qrcode.bmp";
    bitmap.save(QString::fromStdString(arquivo), "BMP");
    if (OnExibeImagem)
        OnExibeImagem(arquivo);
}

// --- Handlers of the PayGo Web manager -----------------------------------------------------------------

void TTEFPrincipal::FscTEFD1PayGoWebAguardaPinPad(TFscTEFPGWebAPIOperacaoPinPad, bool &Cancelar) {
    // The same flag as in FscTEFD1AguardaResp, again cleared when used. Otherwise the first call
    // of a wait changes the status, which also saves the record; later calls find it set and write
    // nothing.
    if (InterromperFluxo) {
        InterromperFluxo = false;
        Cancelar = true;
    } else if (StatusVenda() != TStatusVenda::stsAguardandoTEF) {
        SetStatusVenda(TStatusVenda::stsAguardandoTEF);
        InterromperFluxo = false;
    }
    processarMensagens();
}

// Looks for the sale behind a pending transaction and asks whether it was recorded. The sources
// are tried in order: the sale named in the answer, a backup file with the same NSU, then the
// saved sale record. The result has three values: true to confirm, false to undo, and nullopt when
// nothing can be decided, which leaves the question to the operator.
std::optional<bool> TTEFPrincipal::DecisaoPendente(const TFscTEFDResp &Resp) {
    if (!Resp.Venda.empty())
        return VendaGravada(Resp.Venda);
    const std::string nsu = base::Aparar(Resp.NSU);
    if (nsu.empty())
        return std::nullopt;
    // The host's own report of a pending transaction names only its references: its backup names its sale.
    for (const std::string &arquivo : payGoWeb_->ArquivosDeBackup()) {
        auto r = payGoWeb_->CriarResposta(gpPayGoWeb);
        try {
            r->LeArquivo(arquivo);
        } catch (const std::exception &) {
            // An unreadable backup is passed over, as another one may still name the sale.
            continue;
        }
        // The network is compared only when the answer carries one; without it, the NSU alone
        // decides.
        if (!r->Venda.empty() && base::Aparar(r->NSU) == nsu && (Resp.Rede.empty() || r->Rede == Resp.Rede))
            return VendaGravada(r->Venda);
    }
    // Reads the file into an object of its own, so the sale held in memory is not disturbed.
    TVenda registro(venda_.Arquivo());
    registro.Ler();
    if (registro.Cupom.empty())
        return std::nullopt;
    for (const auto &p : registro.Pagamentos.itens)
        if (p.NSU == nsu && (Resp.Rede.empty() || p.Rede == Resp.Rede))
            return VendaGravada(registro.Cupom);
    return std::nullopt;
}

// The reference has three parts, number|yyyyMMdd|HHmmss: a number part of 1234 and a time part of
// 142530 look for coupon 1234 opened at 14:25:30 on that day. A reference that doesn't parse gives
// nullopt and not false, because false makes the caller undo the card.
std::optional<bool> TTEFPrincipal::VendaGravada(const std::string &Venda) {
    if (!ctx_.frmmodulo)
        return std::nullopt;
    const QStringList partes = QString::fromStdString(Venda).split('|');
    if (partes.size() != 3)
        return std::nullopt;
    const QDate dia = QDate::fromString(partes[1], QStringLiteral("yyyyMMdd"));
    const QTime hora = QTime::fromString(partes[2], QStringLiteral("HHmmss"));
    if (partes[0].isEmpty() || !dia.isValid() || !hora.isValid())
        return std::nullopt;
    try {
        // The number alone could be an older coupon's: the day and the opening time make it this sale.
        platform::db::Query q(
            ctx_.frmmodulo->Local(),
            "select count(*) as qtde from CUPOM where NUMERO = :NUMERO and DATA = :DATA and "
            "HORA = :HORA and CANCELADO = 0");
        // DATA is compared with midnight of the day and HORA with the full second, so the writer
        // of CUPOM and the writer of the reference must use the same opening time.
        q.bind(":NUMERO", partes[0].toStdString())
            .bind(":DATA", QVariant(QDateTime(dia, QTime(0, 0))))
            .bind(":HORA", QVariant(hora))
            .exec();
        // No row is a definite answer here: the sale was never recorded, or its coupon was
        // cancelled, and the card is to be undone.
        return q.next() && q.inteiro("qtde") > 0;
    } catch (const std::exception &e) {
        // A failed query says nothing about the sale, so it must not come back as "not recorded".
        log(std::string("Erro ao procurar o cupom da transação pendente: ") + e.what());
        return std::nullopt;
    }
}

void TTEFPrincipal::FscTEFD1PayGoWebAvaliarTransacaoPendente(uint32_t &Status, const std::string &Mensagem,
                                                             TFscTEFDResp &Resp) {
    // With a decision at hand the operator is not asked; the log line keeps what was decided and
    // for which transaction.
    if (const auto decisao = DecisaoPendente(Resp)) {
        Status = *decisao ? kConfirmar : kDesfazer;
        log(std::string("Transação pendente ") + (*decisao ? "confirmada" : "desfeita") + " pela venda " +
            Resp.Venda + " - Rede: " + Resp.Rede + ", NSU: " + Resp.NSU);
        return;
    }
    // Starts as "not yes": only an explicit yes confirms, and everything else undoes the
    // transaction.
    int resposta = 0;
    FscTEFD1ExibeMsg(opmYesNo, Mensagem + "\r\n\r\nConfirmar ?", resposta);
    if (resposta != mrYes) {
        Status = kDesfazer;
        return;
    }
    // The vouchers' text goes to the log before the confirmation is given, so their contents
    // remain on record.
    log(juntar(Resp.ImagemComprovante1aVia, "\r\n"));
    log(juntar(Resp.ImagemComprovante2aVia, "\r\n"));
    Status = kConfirmar;
}

void TTEFPrincipal::FscTEFD1PayGoWebExibeMenu(const std::string &Titulo,
                                              const std::vector<std::string> &Opcoes, int &ItemSelecionado,
                                              bool &Cancelado) {
    log("PayGoWebExibeMenu: " + Titulo + "\r\n" + juntar(Opcoes, "\r\n"));
    // Must come before the rest, as Opcoes.front() below needs at least one option.
    if (Opcoes.empty()) {
        Cancelado = true;
        return;
    }
    // The order module answers the manager's menus by their preselected item.
    if (ctx_.modulo.ModuloAtivo && ctx_.frmmodulo &&
        ctx_.frmmodulo->RetornaStringTabela("MODULO_TIPO", "PARAMETROS", "COD_CAIXA", ctx_.modulo.CodCaixa) ==
            "Mirvenas")
        return;
    TFormMenuTEF menu(janela_);
    menu.SetTitulo(Titulo);
    menu.SetOpcoes(Opcoes);
    menu.btVoltar->hide();
    // Shortcut keys are used only when the options arrive already numbered: "1 - Crédito" as the
    // first turns them on, "Crédito" doesn't.
    menu.UsaTeclasDeAtalho = Opcoes.front().rfind("1 - ", 0) == 0;
    menu.SetItemSelecionado(ItemSelecionado);
    // ItemSelecionado carries the preselected item in and the choice out; on refusal it keeps its
    // value and only Cancelado changes.
    if (exibir(menu, Titulo) == QDialog::Accepted)
        ItemSelecionado = menu.ItemSelecionado();
    else
        Cancelado = true;
}

void TTEFPrincipal::FscTEFD1PayGoWebObtemCampo(const TFscTEFPGWebAPIDefinicaoCampo &DefinicaoCampo,
                                               std::string &Resposta, bool &, bool &Cancelado) {
    // Only the title is logged, not what is typed, since the definition may ask for the input to
    // be hidden.
    log("PayGoWebObtemCampo: " + DefinicaoCampo.Titulo);
    TFormObtemCampo campo(janela_);
    campo.SetTitulo(DefinicaoCampo.Titulo);
    campo.TamanhoMaximo = DefinicaoCampo.TamanhoMaximo;
    campo.TamanhoMinimo = DefinicaoCampo.TamanhoMinimo;
    campo.SetResposta(DefinicaoCampo.ValorInicial);
    campo.SetOcultar(DefinicaoCampo.OcultarDadosDigitados);
    campo.SetMascara(DefinicaoCampo.MascaraDeCaptura);
    campo.btVoltar->hide();
    const auto &mascara = DefinicaoCampo.MascaraDeCaptura;
    // The mask outranks the permitted input types: one holding "R$" or "@,@@" makes a money field
    // whatever type was declared.
    if (mascara.find("R$") != std::string::npos || mascara.find("@,@@") != std::string::npos) {
        campo.TipoCampo = tcoCurrency;
    } else {
        switch (DefinicaoCampo.TiposEntradaPermitidos) {
        case 0:
            // Nothing may be typed: the operator sees the initial value and can only accept or
            // refuse it.
            campo.edtResposta->setReadOnly(true);
            break;
        case 1:
            campo.TipoCampo = tcoNumeric;
            break;
        case 2:
            campo.TipoCampo = tcoAlfa;
            break;
        case 3:
            campo.TipoCampo = tcoAlfaNum;
            break;
        default:
            campo.TipoCampo = tcoString;
        }
    }
    // Resposta is filled in even after a refusal, so Cancelado is what tells the two outcomes
    // apart.
    Cancelado = exibir(campo, DefinicaoCampo.Titulo) != QDialog::Accepted;
    Resposta = campo.Resposta();
    // Money goes to the manager in cents.
    if (campo.TipoCampo == tcoCurrency)
        Resposta = std::to_string(std::stoll(SomenteNumeros(Resposta)));
}

// --- The end of a card sale ----------------------------------------------------------------------------

void TTEFPrincipal::FinalizarVendaTef() {
    // Without a sale total, as after an operation that sold nothing, only the pinpad greeting is
    // restored.
    if (venda_.TotalVenda() > base::Currency()) {
        try {
            // Failing to write this file is logged and doesn't hold back the end of the sale.
            GravarComprovanteOperacao(venda_, platform::os::PastaDoPrograma() + "tempComprovanteTEF.txt");
        } catch (const std::exception &e) {
            log(std::string("FinalizarVendaTef: ") + e.what());
        }
        // Must precede the printing: from here FscTEFD1InfoECF reports "L", and the saved record
        // already shows the sale as finished if the program stops in between.
        SetStatusVenda(TStatusVenda::stsFinalizada);
        try {
            FscTEFD1.ImprimirTransacoesPendentes();
        } catch (const std::exception &e) {
            // The sale's document exists: its cards are never undone here. What was not confirmed stays
            // in its backup and is settled at the next start, by the sale's record.
            log(std::string("FinalizarVendaTef: ") + e.what());
            ui::CaixaMensagem(janela_,
                              std::string("Falha ao finalizar o TEF: ") + e.what() +
                                  "\r\nAs transações pendentes serão tratadas na próxima inicialização.",
                              "TEF", ui::InfoDialogo::Tipo::Aviso);
        }
    }
    try {
        // Caught on its own, so a pinpad that fails to show the greeting can't make
        // FscTEFD1ComandaECF answer 0 for a sale already finished.
        FscTEFD1.ExibirMensagemPinPad("Zorvana PDV");
    } catch (const std::exception &e) {
        log(std::string("FinalizarVendaTef: ") + e.what());
    }
}

void TTEFPrincipal::CancelarVendaTef() {
    log("- CancelarVenda");
    // The cancellation of a confirmed card prints its voucher, which asks the sale to be over first: the
    // sale is cancelled before its cards, and a cancellation asked for meanwhile is this one.
    if (cancelandoVenda_)
        return;
    cancelandoVenda_ = true;
    // This also saves the record, so a stop during the cancellation of the cards leaves the sale
    // marked as cancelled on disk.
    SetStatusVenda(TStatusVenda::stsCancelada);
    try {
        FscTEFD1.CancelarTransacoesPendentes();
    } catch (const std::exception &e) {
        // The failure ends here so that the flag below is reset; left set, it would make each
        // later cancellation return at once.
        log(std::string("CancelarVendaTef: ") + e.what());
    }
    cancelandoVenda_ = false;
}

// Runs the manager's administrative menu. A failure is logged and shown to the operator, and the
// till goes on.
void TTEFPrincipal::ADM() {
    try {
        FscTEFD1.ADM(gpNenhum);
    } catch (const std::exception &e) {
        log(std::string("Modo Administrativo: ") + e.what());
        ui::CaixaMensagem(janela_, e.what(), "TEF", ui::InfoDialogo::Tipo::Erro);
    }
}

// Presents the voucher on screen, its lines joined into a single message.
void TTEFPrincipal::imprimirCupomEmSuaImpressoraNaoFiscal(const std::vector<std::string> &imagemCupomTEF) {
    ui::CaixaMensagem(janela_, juntar(imagemCupomTEF, "\r\n"), "Cupom TEF", ui::InfoDialogo::Tipo::Info);
}

} // namespace zv::app
