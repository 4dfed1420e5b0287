// The consumer identification, the customer locator with its quick registration, and the customer
// query, as the operator uses them.

#include "ConsultaTeste.h"

#include "app/ImportacaoWeb.h"
#include "backoffice/ConsultaCliente.h"
#include "backoffice/frmCliente_consulta.h"
#include "backoffice/frmIdentifica.h"
#include "backoffice/frm_cliente.h"
#include "backoffice/frmxloc_cliente.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Paths.h"
#include "platform/ui/Cores.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace zv::backoffice {
namespace {

using test::Digita;
using test::Tecla;

struct Clientes : test::ConsultaTeste {
    Clientes() {
        municipio(3304557, "RIO DE JANEIRO");
        municipio(3303302, "NITEROI");
        cliente(1, "ANA SILVA", "529.982.247-25", "RIO DE JANEIRO", "21 99999-0001", 500, 120.5);
        cliente(2, "BRUNO SILVEIRA", "11.222.333/0001-81", "NITEROI", "21 3333-4444", 0, 0, 3);
        cliente(3, "CARLA D'AVILA", "", "RIO DE JANEIRO", "21 98888-1234");
        cliente(4, "SEM MUNICIPIO SILVA", "", "LUGAR NENHUM");
        cliente(123, "DIEGO", "999", "RIO DE JANEIRO");
    }
    std::vector<std::string> nomes(const QTableWidget *g, int coluna) {
        std::vector<std::string> r;
        for (int i = 0; i < g->rowCount(); ++i)
            r.push_back(g->item(i, coluna)->text().toStdString());
        return r;
    }
};

TEST(Identificacao, DocumentMaskAndCheck) {
    struct Caso {
        const char *digitos;
        const char *cpf; // the identification's CPF/CNPJ after Ok
        bool aceito;
    };
    const Caso casos[] = {
        {"52998224725", "529.982.247-25", true},
        {"11222333000181", "11.222.333/0001-81", true},
        {"529982247251", "52.998.224/7251-__", false},
        {"52998224726", "529.982.247-26", false},
        {"", "", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitos);
        test::ConsultaTeste t;
        app::IdentificacaoConsumidor id{
            .ConsumidorCPF = "antigo", .ConsumidorNome = "", .ConsumidorEndereco = ""};
        TfrmIdentifica w(id);
        test::Mostrar(w);
        Digita(QString::fromLatin1(c.digitos) + "a./-"); // digits only reach the field
        Tecla(Qt::Key_Return);
        if (*c.digitos) {
            EXPECT_EQ(QApplication::focusWidget(), w.ed_nome);
            Digita(QStringLiteral("JOSE"));
            Tecla(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), w.ed_endereco);
            Digita(QStringLiteral("RUA B"));
            Tecla(Qt::Key_Return);
        }
        EXPECT_EQ(QApplication::focusWidget(), w.bt_ok);
        Tecla(Qt::Key_Return);
        EXPECT_EQ(id.ConsumidorCPF, c.cpf);
        if (c.aceito) {
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_TRUE(t.mensagens().empty());
            EXPECT_EQ(id.ConsumidorNome, *c.digitos ? "JOSE" : "");
        } else {
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(t.mensagens(), std::vector<std::string>{"Documento inválido!"});
            EXPECT_EQ(QApplication::focusWidget(), w.ed_documento);
            EXPECT_TRUE(id.ConsumidorNome.empty());
            w.reject();
        }
    }
}

TEST(Identificacao, InputLockReleasedWhileShownAndRestored) {
    test::ConsultaTeste t;
    auto &ui = platform::ui::PlataformaUi::Instancia();
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes);
        ui.BloquearEntrada(antes);
        app::IdentificacaoConsumidor id;
        TfrmIdentifica w(id);
        w.show();
        EXPECT_FALSE(ui.EntradaBloqueada());
        w.reject();
        EXPECT_EQ(ui.EntradaBloqueada(), antes);
    }
    ui.BloquearEntrada(false);
}

// The locator searches after a pause in typing, over name, CPF and phones; customers without a
// municipality of the table are not listed.
TEST(LocalizaCliente, SearchesAsTheOperatorTypes) {
    struct Caso {
        const char *texto;
        std::vector<std::string> nomes;
    };
    const Caso casos[] = {
        {"SILV", {"ANA SILVA", "BRUNO SILVEIRA"}},
        {"0001", {"ANA SILVA", "BRUNO SILVEIRA"}}, // a phone, a CNPJ
        {"98888", {"CARLA D'AVILA"}},
        {"D'AV", {"CARLA D'AVILA"}},
        {"%", {}},
        {"_", {}},
        {"ZZZ", {}},
    };
    Clientes t;
    Tfrmxloc_cliente w(*t.b.contexto);
    test::Mostrar(w);
    EXPECT_EQ(w.grid->rowCount(), 0); // opens empty
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        w.ed_consulta->clear();
        Digita(QString::fromUtf8(c.texto));
        QTest::qWait(Tfrmxloc_cliente::kPausaDigitacaoMs + 100);
        EXPECT_EQ(t.nomes(w.grid, 2), c.nomes);
    }
    EXPECT_TRUE(t.mensagens().empty());
}

// Pages follow the name, then the code, and each row keeps its own columns and municipality code.
TEST(LocalizaCliente, PagesInNameAndCodeOrder) {
    Clientes t;
    t.cliente(9, "ANA SILVA", "", "NITEROI", "21 97777-0009", 300);
    t.cliente(8, "ANA SILVA", "", "RIO DE JANEIRO");
    t.cliente(5, "ZELIA SILVA", "", "NITEROI");
    const std::vector<std::pair<int, std::string>> esperado = {
        {1, "3304557"}, {8, "3304557"}, {9, "3303302"}, {2, "3303302"}, {5, "3303302"}};
    std::vector<std::pair<int, std::string>> lidos;
    for (int inicio = 0;; inicio += 2) {
        const auto pagina = LocalizarClientes(*t.b.conexao, "SILV", inicio, 2);
        for (const auto &c : pagina)
            lidos.emplace_back(c.CODIGO, c.CODIGO_MUNICIPIO);
        if (pagina.size() < 2)
            break;
    }
    EXPECT_EQ(lidos, esperado);
    const auto primeira = LocalizarClientes(*t.b.conexao, "97777", 0, 100);
    ASSERT_EQ(primeira.size(), 1u);
    EXPECT_EQ(primeira[0].NOME, "ANA SILVA");
    EXPECT_EQ(primeira[0].CIDADE, "NITEROI");
    EXPECT_EQ(primeira[0].LIMITE, 30000);
}

// Walking the pages, whatever their size, gives each customer whose name, CPF or phone holds the text as
// typed (case, accents and spaces as they stand, "%" and "_" as characters), once for every municipality
// named as its city, by name and then code.
TEST(LocalizaCliente, PagesOfAnySizeHoldEveryMatchOnceInOrder) {
    struct Municipio {
        int codigo;
        const char *nome;
    };
    const Municipio municipios[] = {
        {3304557, "RIO DE JANEIRO"}, {3303302, "NITEROI"}, {3300506, "BOM JESUS"}, {4302303, "BOM JESUS"}};
    struct Cliente {
        int codigo;
        const char *nome, *cpf, *cidade, *telefone;
    };
    const Cliente clientes[] = {
        {8, "ANA SILVA", "", "NITEROI", ""}, // registered before namesakes with lower codes
        {1, "ANA SILVA", "529.982.247-25", "RIO DE JANEIRO", "21 99999-0001"},
        {2, "BRUNO SILVEIRA", "11.222.333/0001-81", "NITEROI", "21 3333-4444"},
        {3, "CARLA D'AVILA", "", "RIO DE JANEIRO", "21 98888-1234"},
        {4, "SEM MUNICIPIO SILVA", "", "LUGAR NENHUM", ""},
        {5, "ANA SILVA", "", "BOM JESUS", "22 5%_0"},
        {6, "ana silva", "", "NITEROI", ""},
        {7, "JOSÉ SILVA", "", "NITEROI", "21 5000"},
        {9, "ÁLVARO", "", "BOM JESUS", "silva"},
    };
    test::ConsultaTeste t;
    for (const auto &m : municipios)
        t.municipio(m.codigo, m.nome);
    for (const auto &c : clientes)
        t.cliente(c.codigo, c.nome, c.cpf, c.cidade, c.telefone);
    // Customers between CARLA and JOSÉ that only the empty text finds and that have no row (their city
    // names no municipality). Walking in name order, a small page meets them before it is full and goes on
    // by sorting the matches; JOSÉ, 200th in that order, is where a one-row page from the tenth row stops
    // walking (twenty customers for every row), so the sort must go on after a customer already counted.
    for (int i = 0; i < 194; ++i)
        t.cliente(1000 + i, "CARLOS " + std::to_string(1000 + i), "", "LUGAR NENHUM", "");

    using Linha = std::pair<int, std::string>; // code, municipality code
    // Rows of one customer may come in any order among themselves.
    const auto arrumar = [](std::vector<Linha> v) {
        for (auto i = v.begin(); i != v.end();) {
            auto fim = std::find_if(i, v.end(), [&](const Linha &l) { return l.first != i->first; });
            std::sort(i, fim);
            i = fim;
        }
        return v;
    };
    for (const char *texto :
         {"SILV", "silv", "ANA", "ANA ", " SILVA", "É", "Á", "5%_", "5%", "_", "21", ""}) {
        std::vector<const Cliente *> achados;
        for (const auto &c : clientes)
            for (const char *campo : {c.nome, c.cpf, c.telefone})
                if (std::string_view(campo).find(texto) != std::string_view::npos) {
                    achados.push_back(&c);
                    break;
                }
        std::sort(achados.begin(), achados.end(), [](const Cliente *a, const Cliente *b) {
            return std::string_view(a->nome) != b->nome ? std::string_view(a->nome) < b->nome
                                                        : a->codigo < b->codigo;
        });
        std::vector<Linha> esperado;
        for (const Cliente *c : achados)
            for (const auto &m : municipios)
                if (std::string_view(m.nome) == c->cidade)
                    esperado.emplace_back(c->codigo, std::to_string(m.codigo));
        for (int tamanho : {1, 2, 3, 100}) {
            SCOPED_TRACE(std::string(texto) + " / " + std::to_string(tamanho));
            std::vector<Linha> lidos;
            for (int inicio = 0;; inicio += tamanho) {
                const auto pagina = LocalizarClientes(*t.b.conexao, texto, inicio, tamanho);
                ASSERT_LE(pagina.size(), static_cast<size_t>(tamanho));
                for (const auto &c : pagina)
                    lidos.emplace_back(c.CODIGO, c.CODIGO_MUNICIPIO);
                if (static_cast<int>(pagina.size()) < tamanho)
                    break;
            }
            EXPECT_EQ(arrumar(lidos), arrumar(esperado));
        }
    }
}

TEST(LocalizaCliente, ChoosingFillsTheChosenCustomerAndTheDocumentsConsumer) {
    Clientes t;
    Tfrmxloc_cliente w(*t.b.contexto);
    test::Mostrar(w);
    Digita(QStringLiteral("ANA"));
    Tecla(Qt::Key_Return); // searches at once, without waiting for the pause
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
    EXPECT_EQ(w.lb_fechar->text().toStdString(), "VOLTAR");
    EXPECT_EQ(w.lb_limite->text().toStdString(), "Limite de Crédito: 500,00");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const auto &v = t.b.v();
    EXPECT_EQ(v.ClienteSelCodigo, "1");
    EXPECT_EQ(v.ClienteSelNome, "ANA SILVA");
    EXPECT_EQ(v.ClienteSelEndereco, "RUA A  CENTRO");
    EXPECT_EQ(v.ClienteSelCPF, "529.982.247-25");
    const app::ConsumidorDocumento &d = w.Consumidor;
    EXPECT_EQ(d.nome, "ANA SILVA");
    EXPECT_EQ(d.codigo, "1");
    EXPECT_EQ(d.cpf, "529.982.247-25");
    EXPECT_EQ(d.cidade, "RIO DE JANEIRO");
    EXPECT_EQ(d.uf, "RJ");
    EXPECT_EQ(d.numero, "10");
    EXPECT_EQ(d.complemento, "FUNDOS");
    EXPECT_EQ(d.codMunicipio, "3304557");
    EXPECT_EQ(d.email, "cliente@exemplo.com.br");
}

TEST(LocalizaCliente, PresetFilterSearchesAndIsClearedOnClose) {
    Clientes t;
    t.b.v().ClienteFiltro = "BRUNO";
    Tfrmxloc_cliente w(*t.b.contexto);
    test::Mostrar(w);
    EXPECT_EQ(t.nomes(w.grid, 2), std::vector<std::string>{"BRUNO SILVEIRA"});
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(t.b.v().ClienteFiltro.empty());
}

TEST(LocalizaCliente, F3UsesTheTypedDocumentOnly) {
    struct Caso {
        const char *texto;
        bool fecha;
        const char *nome, *cpf;
    };
    const Caso casos[] = {
        {"", true, "", ""},
        {"52998224725", true, "Consumidor Final", "52998224725"},
        {"11222333000181", true, "Consumidor Final", "11222333000181"},
        {"529982247251", false, "ANTES", "000"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        Clientes t;
        app::ConsumidorDocumento antes;
        antes.nome = "ANTES";
        antes.cpf = "000";
        antes.endereco = "RUA B";
        Tfrmxloc_cliente w(*t.b.contexto, nullptr, antes);
        test::Mostrar(w);
        Digita(QString::fromLatin1(c.texto));
        Tecla(Qt::Key_F3);
        EXPECT_EQ(w.isVisible(), !c.fecha);
        EXPECT_EQ(w.Consumidor.nome, c.nome);
        EXPECT_EQ(w.Consumidor.cpf, c.cpf);
        EXPECT_EQ(w.Consumidor.endereco, "RUA B"); // the document alone changes nothing else
        if (!c.fecha) {
            ASSERT_EQ(t.driver.vistos.size(), 1u);
            EXPECT_EQ(t.driver.vistos[0].texto, "Documento inválido");
            EXPECT_EQ(t.driver.vistos[0].titulo, "Zorvanatec");
            EXPECT_TRUE(w.ed_consulta->text().isEmpty());
            w.reject();
        }
    }
}

TEST(LocalizaCliente, F2RegistersACustomer) {
    Clientes t;
    Tfrmxloc_cliente w(*t.b.contexto);
    test::Mostrar(w);
    test::AoAbrirJanela<Tfrm_cliente> cadastro([](Tfrm_cliente &c) {
        EXPECT_EQ(c.windowTitle().toStdString(), "Cadastro de Clientes");
        EXPECT_EQ(c.ed_cidade->text().toStdString(), "RIO DE JANEIRO");
        Digita(QStringLiteral("NOVO CLIENTE"));
        c.ed_telefone1->setText(QStringLiteral("21 1234-5678"));
        Tecla(Qt::Key_F2);
    });
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(cadastro.feito);
    EXPECT_EQ(t.texto("SELECT NOME || '|' || CIDADE || '|' || UF || '|' || SITUACAO || '|' || EX || '|' || "
                      "TELEFONE1 FROM CLIENTE WHERE CODIGO = 2000000000"),
              "NOVO CLIENTE|RIO DE JANEIRO|RJ|1|0|21 1234-5678");
    // The new customer is found by the locator.
    test::Mostrar(w);
    w.ed_consulta->setFocus();
    Digita(QStringLiteral("NOVO"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(t.nomes(w.grid, 0), std::vector<std::string>{"2000000000"});
}

// A document whose check digits fail never reaches the note: the quick registration refuses it, and so
// does the choice of a customer who holds one, with the message of "CPF only".
TEST(LocalizaCliente, DocumentoComDigitosErradosRecusadoNoCadastroENaEscolha) {
    struct Caso {
        const char *cpf;
        bool gravado;
    };
    const Caso casos[] = {
        {"12345678900", false},
        {"123.456.789-00", false},
        {"11222333000180", false},
        {"123", false},
        {"", true},
        {"52998224725", true},
        {"11.222.333/0001-81", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cpf);
        Clientes t;
        Tfrm_cliente cadastro(*t.b.contexto);
        test::Mostrar(cadastro);
        cadastro.ed_nome->setText(QStringLiteral("MARIA"));
        cadastro.ed_cpf->setText(QString::fromLatin1(c.cpf));
        Tecla(Qt::Key_F2);
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM CLIENTE WHERE NOME = 'MARIA'"), c.gravado ? 1 : 0);
        EXPECT_EQ(cadastro.isVisible(), !c.gravado);
        if (!c.gravado) {
            ASSERT_EQ(t.driver.vistos.size(), 1u);
            EXPECT_EQ(t.driver.vistos[0].texto, "Documento inválido");
            EXPECT_EQ(QApplication::focusWidget(), cadastro.ed_cpf);
            cadastro.reject();
        }
    }

    // DIEGO's stored document is "999": choosing him is refused, and the sale's consumer stays as it was.
    Clientes t;
    app::ConsumidorDocumento antes;
    antes.nome = "ANTES";
    Tfrmxloc_cliente w(*t.b.contexto, nullptr, antes);
    test::Mostrar(w);
    Digita(QStringLiteral("DIEGO"));
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Consumidor.nome, "ANTES");
    ASSERT_EQ(t.driver.vistos.size(), 1u);
    EXPECT_EQ(t.driver.vistos[0].texto, "Documento inválido");
    w.reject();
}

// The back office sends its own customers by its own codes: a customer registered at the till, even one
// not yet sent to it, is never replaced, and her sale still names her.
TEST(CadastroCliente, ImportacaoNaoSubstituiClienteCadastradoNoCaixa) {
    Clientes t;
    NovoCliente maria;
    maria.NOME = "MARIA";
    maria.CPF = "52998224725";
    const int codigo = CadastrarCliente(*t.b.conexao, maria);
    t.b.Sql("INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, COD_CLIENTE) VALUES ('C1', 0, 1, " +
            std::to_string(codigo) + ")");
    const auto cliente = [](const std::string &cod, const char *nome) {
        return "<c><codigo>" + cod + "</codigo><razao_social_nome>" + nome + "</razao_social_nome></c>";
    };
    const std::string pasta = platform::os::PastaDoPrograma();
    std::filesystem::create_directories(pasta + "rcv");
    // The codes the till would have taken by the highest code, and her own.
    std::ofstream(pasta + "rcv/RECV1.xml")
        << "<sync><produtos/><promocoes/><clientes>" + cliente("124", "PEDRO") +
               cliente(std::to_string(codigo), "PAULO") + cliente("125", "JOANA") +
               "</clientes><funcionarios/><formas/><emitente><id>0</id></emitente></sync>";
    app::TImportacaoWeb imp(*t.b.conexao, t.b.contexto->logs, pasta);
    imp.IniciarWebsync = false;
    EXPECT_TRUE(imp.tmrWebTimer());

    EXPECT_EQ(
        t.texto("SELECT C.NOME || '|' || C.CPF FROM CUPOM V JOIN CLIENTE C ON C.CODIGO = V.COD_CLIENTE"),
        "MARIA|52998224725");
    EXPECT_EQ(t.texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 124"), "PEDRO");
    EXPECT_EQ(t.texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 125"), "JOANA");
    EXPECT_NE(t.b.Log().find("campo CODIGO: o valor " + std::to_string(codigo) +
                             " pertence aos clientes cadastrados no caixa"),
              std::string::npos)
        << t.b.Log();
    // The next one registered at the till follows her, above every imported code.
    EXPECT_EQ(CadastrarCliente(*t.b.conexao, maria), codigo + 1);
}

// Another till registering at the same moment: its code, taken first and not yet committed, makes this
// registration wait for it and take the next one.
TEST(CadastroCliente, TwoTillsNeverShareACode) {
    Clientes t;
    const std::string banco = t.b.conexao->parametros().banco;
    std::atomic<bool> inseriu{false};
    std::string erroOutro;
    std::thread outro([&] {
        try {
            platform::db::ParametrosConexao p = t.b.conexao->parametros();
            platform::db::Conexao c(p);
            c.Abrir();
            {
                platform::db::Transaction tr(c);
                platform::db::Query(c,
                                    "INSERT INTO CLIENTE (CODIGO, NOME) VALUES (2000000000, 'OUTRO CAIXA')")
                    .exec();
                inseriu = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                tr.commit();
            }
        } catch (const std::exception &e) {
            erroOutro = e.what();
            inseriu = true;
        }
    });
    while (!inseriu)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    NovoCliente n;
    n.NOME = "ESTE CAIXA";
    int codigo = 0;
    EXPECT_NO_THROW(codigo = CadastrarCliente(*t.b.conexao, n));
    outro.join();
    EXPECT_EQ(erroOutro, "");
    EXPECT_EQ(codigo, 2000000001);
    EXPECT_EQ(t.texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 2000000000"), "OUTRO CAIXA");
    EXPECT_EQ(t.texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 2000000001"), "ESTE CAIXA");
}

// Names first, then the code, then the CPF.
TEST(ConsultaCliente, NameThenCodeThenCpf) {
    struct Caso {
        const char *texto;
        std::vector<std::string> codigos;
    };
    const Caso casos[] = {
        {"ana", {"1"}}, {"123", {"123"}}, {"999", {"123"}}, {"11.222.333/0001-81", {"2"}},
        {"1", {"1"}}, // code 1: no name starts with "1" here
        {"A'", {}},     {"%", {}},
    };
    Clientes t;
    TfrmCliente_consulta w(*t.b.contexto, t.ganchos());
    t.rotuloObservado = w.lb_titulo;
    test::Mostrar(w);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        t.pausas.clear();
        w.ed_consulta->setFocus();
        w.ed_consulta->clear();
        Digita(QString::fromUtf8(c.texto));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(t.nomes(w.grid, 0), c.codigos);
        if (c.codigos.empty()) {
            EXPECT_EQ(t.pausas, std::vector<std::string>{"1500 Nenhum cliente encontrado!"});
            EXPECT_EQ(w.lb_titulo->text().toStdString(), "Consulta de Cliente");
        }
    }
    // A customer whose name starts with "123" comes before code 123.
    t.cliente(7, "123 MATERIAIS", "", "NITEROI");
    w.ed_consulta->setFocus();
    w.ed_consulta->clear();
    Digita(QStringLiteral("123"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(t.nomes(w.grid, 0), std::vector<std::string>{"7"});
    EXPECT_TRUE(t.mensagens().empty());
}

TEST(ConsultaCliente, PanelShowsTheCreditSituation) {
    Clientes t;
    t.cliente(6, "BRUNA ALVES", "", "NITEROI", "", 100, 50, 1);
    TfrmCliente_consulta w(*t.b.contexto, t.ganchos());
    w.ed_consulta->setText(QStringLiteral("BRU"));
    test::Mostrar(w); // text handed over: searched at once
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.lb_prompt->text().toStdString(), "Escolha o cliente e pressione [ENTER] para selecionar...");
    Tecla(Qt::Key_Down);
    Tecla(Qt::Key_Return);
    ASSERT_FALSE(w.pn_cliente->isHidden());
    EXPECT_EQ(w.lb_nome->text().toStdString(), "Nome......: BRUNO SILVEIRA");
    EXPECT_EQ(w.lb_cidade->text().toStdString(), "Cidade/UF.: NITEROI/RJ");
    EXPECT_EQ(w.lb_situacao->text().toStdString(), "Cadastro..: 3");
    EXPECT_EQ(w.lb_situacao->palette().color(QPalette::WindowText),
              QColor::fromRgb(zv::platform::ui::cores::kVermelhoEscuro));
    EXPECT_EQ(w.lb_disponivel->text().toStdString(), "Disponível: 0,00");
    EXPECT_EQ(w.lb_disponivel->palette().color(QPalette::WindowText),
              QColor::fromRgb(zv::platform::ui::cores::kVermelhoEscuro));
    EXPECT_EQ(w.lb_titulo->text().toStdString(), "BRUNO SILVEIRA");
    EXPECT_EQ(w.lb_prompt->text().toStdString(), "[ENTER] Selecionar [ESC] Retornar a Pesquisa");
    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(w.pn_cliente->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
    Tecla(Qt::Key_Up);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.lb_limite->text().toStdString(), "Limite....: 100,00");
    EXPECT_EQ(w.lb_disponivel->text().toStdString(), "Disponível: 50,00");
    EXPECT_EQ(w.lb_disponivel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(w.lb_situacao->palette().color(QPalette::WindowText),
              QColor::fromRgb(zv::platform::ui::cores::kAzulEscuro));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.CodigoEscolhido, 6);
}

} // namespace
// An order names its customer by code: one found with its municipality fills the chosen customer and the
// consumer; a code the till does not know, or a customer whose city is not among the municipalities,
// leaves every field empty, whatever an earlier sale put there.
TEST(ClientePorPedido, CodeFillsOrEmptiesTheConsumer) {
    struct Caso {
        int codigo;
        const char *codigoLido, *nome, *endereco, *municipio;
    };
    const Caso casos[] = {
        {1, "1", "ANA SILVA", "RUA A  CENTRO", "3304557"},
        {4, "", "", "", ""},
        {999, "", "", "", ""},
    };
    Clientes t;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        auto &v = t.b.v();
        app::ConsumidorDocumento d;
        v.ClienteSelCodigo = d.codigo = d.nome = v.ClienteSelEndereco = d.codMunicipio = "antes";
        ClienteParaConsumidor(ClienteComMunicipio(*t.b.conexao, c.codigo), v, d);
        EXPECT_EQ(v.ClienteSelCodigo, c.codigoLido);
        EXPECT_EQ(d.codigo, c.codigoLido);
        EXPECT_EQ(d.nome, c.nome);
        EXPECT_EQ(v.ClienteSelEndereco, c.endereco);
        EXPECT_EQ(d.codMunicipio, c.municipio);
    }
}

} // namespace zv::backoffice
