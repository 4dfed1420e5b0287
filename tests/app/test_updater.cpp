/*
 * Drives the updater window against a local FTP server run by a Python script, then checks the
 * program folder, the dialogs, the log and the stored settings. A window test builds an
 * Atualizacao, fills the release tree and the program folder, calls iniciar() to start the server
 * and open the window, picks a channel, and lets baixar() run one pass and return the text of its
 * closing dialog. Refusal tests compare a retrato() taken before the pass with one taken after it.
 * The later tests call the version comparison, the manifest and listing parsers and the install
 * journal directly, one of them on a process killed half-way.
 */
#include "app/FrmUpdater.h"

#include "app/Senha.h"
#include "app/frmPrincipal.h"
#include "app/frmsenha.h"

#include "BancoTeste.h"
#include "DriverTeste.h"
#include "EspiaFsync.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

using zv::app::TConfigAtualizacao;
using zv::app::TFrmUpdater;
using zv::test::BancoTeste;
using zv::test::DriverTeste;
using zv::test::ScopedEnv;
using zv::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Handed to both the server script and the settings, then searched for in the log, where it must
// not appear.
constexpr const char *kSenha = "Ftp#Segredo9";

// The folder is made on the first call and kept until the process ends, so the returned reference
// stays valid for every test that uses it.
const std::string &pastaCertificados() {
    static TempDir dir;
    // As the initializer of a static, the script runs once per process. Its result is kept, so a
    // failed generation is reported again in every test that asks for the folder.
    static const bool feito = [] {
        const std::string cmd = std::string("bash ") + ZV_SOURCE_DIR +
                                "/tests/fiscal/dfe/data/gerar-certificados-servidor.sh " + dir.path();
        return std::system(cmd.c_str()) == 0;
    }();
    EXPECT_TRUE(feito);
    return dir.path();
}

// The maker's signing keys: "mestre" (RSA, what the till holds), "outra" (RSA, not the maker's) and
// "ed" (Ed25519); each as <nome>.key (private) and <nome>.pub (public), PEM.
const std::string &pastaChaves() {
    static TempDir dir;
    static const bool feito = [] {
        const std::string d = dir.path();
        // "set -e" ends the shell at the first openssl command that fails. Without it the exit
        // status would tell only about the last command.
        std::string cmd = "set -e; cd '" + d + "'; ";
        // The foreign key has the same type and size as the maker's, so a signature made with it
        // can fail only because the key differs.
        for (const char *nome : {"mestre", "outra"})
            cmd += std::string("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ") + nome +
                   ".key 2>/dev/null; ";
        cmd += "openssl genpkey -algorithm ED25519 -out ed.key; ";
        for (const char *nome : {"mestre", "outra", "ed"})
            cmd += std::string("openssl pkey -in ") + nome + ".key -pubout -out " + nome + ".pub; ";
        // The whole command goes to bash inside double quotes, which is why the folder name above
        // is in single quotes.
        return std::system(("bash -c \"" + cmd + "\"").c_str()) == 0;
    }();
    EXPECT_TRUE(feito);
    return dir.path();
}

// The maker's server on 127.0.0.1: explicit TLS with one of the test certificates, or plain FTP.
class ServidorFtp {
public:
    // Returns once the script has printed its port, has ended, or about 60 waits of one second
    // have passed. An empty certificado adds no certificate arguments, and the server then speaks
    // plain FTP.
    ServidorFtp(const std::string &raiz, const std::string &certificado) {
        QStringList args{QString(ZV_TEST_DATA) + "/servidor-ftps.py", QString::fromStdString(raiz), "zorv",
                         kSenha};
        if (!certificado.empty()) {
            const std::string pasta = pastaCertificados();
            args << QString::fromStdString(pasta + "/" + certificado + ".pem")
                 << QString::fromStdString(pasta + "/" + certificado + ".key");
        }
        // Keeps error output out of the line that is parsed as the port; it is read separately for
        // the failure message.
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start("/usr/bin/python3", args);
        // Its port comes once python and TLS are up, which takes a while on a loaded machine.
        for (int i = 0; i < 60 && !p_.canReadLine() && p_.state() != QProcess::NotRunning; ++i)
            p_.waitForReadyRead(1000);
        // An empty or non-numeric line turns into 0, which the check below reports together with
        // what the script wrote to its error output.
        porta_ = p_.readLine().trimmed().toInt();
        EXPECT_GT(porta_, 0) << p_.readAllStandardError().toStdString();
    }
    // The script serves until it is killed. Waiting for its end keeps the QProcess from being
    // destroyed while the child still runs.
    ~ServidorFtp() {
        p_.kill();
        p_.waitForFinished(3000);
    }
    int Porta() const { return porta_; }

private:
    QProcess p_;
    int porta_ = 0;
};

// Creates the missing parent folders and replaces the whole content. A quando of 0 leaves the file
// with the current time; any other value becomes both its access and its modification time.
void gravar(const fs::path &arquivo, const std::string &conteudo, std::time_t quando = 0) {
    fs::create_directories(arquivo.parent_path());
    // The stream is a temporary that closes at the end of this statement. It has to be closed
    // before the time is set, since a later flush would stamp the file with the current time
    // again.
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo;
    if (quando) {
        // Whole seconds with zero nanoseconds, so a served file and a local one given the same
        // quando carry exactly equal times.
        const timespec t[2] = {{quando, 0}, {quando, 0}};
        utimensat(AT_FDCWD, arquivo.c_str(), t, 0);
    }
}

// A missing file reads as an empty string instead of failing, so a test that expects content fails
// on the comparison.
std::string ler(const fs::path &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each entry is a text the script interprets. The tests use "name=content", "link:name=target" and
// "zeros:name=size". The ASSERT inside leaves only this function, so the calling test goes on
// after a failure.
void zip(const fs::path &destino, const std::vector<std::string> &entradas, std::time_t quando) {
    fs::create_directories(destino.parent_path());
    QStringList args{QString(ZV_TEST_DATA) + "/criar-zip.py", QString::fromStdString(destino.string())};
    for (const auto &e : entradas)
        args << QString::fromStdString(e);
    ASSERT_EQ(QProcess::execute("/usr/bin/python3", args), 0);
    // Writes the archive back with its own bytes just to give it the wanted time.
    gravar(destino, ler(destino), quando);
}

// sha256sum prints 64 hexadecimal digits followed by the file name; only the digits are kept.
std::string sha256(const fs::path &arquivo) {
    QProcess p;
    p.start("sha256sum", {QString::fromStdString(arquivo.string())});
    p.waitForFinished();
    return p.readAll().left(64).toStdString();
}

// The lines by which a release folder's manifest names itself, as the maker writes them for that folder
// ("<tree>/release/Estavel/2,95/PDV", "<tree>/release/Beta/PDV" as version 2,90, the tools as version 1).
std::string identidade(const fs::path &pasta) {
    const std::string p = pasta.string();
    // The folder must lie below a "/release/" folder: substr throws if that part is not found.
    // "/tmp/x/release/Estavel/2,95/PDV" gives "/release/Estavel/2,95/PDV", the path as the server
    // shows it.
    const std::string rel = p.substr(p.find("/release/"));
    if (rel == "/release/Ferramentas")
        return "Produto: Ferramentas\nCanal: Ferramentas\nPasta: /release/Ferramentas/\nVersao: 1\n";
    // A Beta folder has no version in its path, so it is given the fixed 2,90. A stable one takes
    // the name of its parent: "/release/Estavel/2,95/PDV" yields product PDV and version 2,95.
    const bool beta = rel.starts_with("/release/Beta/");
    return "Produto: " + pasta.filename().string() + "\nCanal: " + (beta ? "Beta" : "Estavel") +
           "\nPasta: " + rel + "/\nVersao: " + (beta ? "2,90" : pasta.parent_path().filename().string()) +
           "\n";
}

// SHA256SUMS of every file in the release folder, with the lines that name the release (by default the
// folder's own), signed as the maker signs it: SHA256SUMS.sig is the detached signature by the named key
// (RSA over SHA-256, Ed25519 over the bytes).
void assinar(const fs::path &pasta, const std::string &chave = "mestre",
             const std::optional<std::string> &cabecalho = std::nullopt) {
    // An empty string still counts as a given header: passing "" writes a manifest with no
    // identity lines, while leaving the argument out writes the folder's own.
    std::string soma = cabecalho ? *cabecalho : identidade(pasta);
    for (const auto &e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        // Dot files such as .ordem steer the test server and are not part of the release. Skipping
        // the SHA256SUMS names keeps an earlier manifest and its signature out when a folder is
        // signed again.
        if (e.is_regular_file() && !nome.starts_with(".") && !nome.starts_with("SHA256SUMS"))
            soma += sha256(e.path()) + "  " + nome + "\n";
    }
    // The manifest must be complete on disk before openssl reads it. Anything changed in the
    // folder after this point no longer matches what was signed, which several cases use on
    // purpose.
    gravar(pasta / "SHA256SUMS", soma);
    const std::string k = pastaChaves() + "/" + chave + ".key";
    const std::string entrada = (pasta / "SHA256SUMS").string(), saida = (pasta / "SHA256SUMS.sig").string();
    // Ed25519 signs the message itself, hence pkeyutl with -rawin, while RSA signs a SHA-256
    // digest through dgst. Both lists end with the option that takes the key, so the key path has
    // to be appended next.
    const QStringList args = chave == "ed" ? QStringList{"pkeyutl", "-sign", "-rawin", "-inkey"}
                                           : QStringList{"dgst", "-sha256", "-sign"};
    QStringList todos = args;
    todos << QString::fromStdString(k);
    if (chave == "ed")
        todos << "-in" << QString::fromStdString(entrada) << "-out" << QString::fromStdString(saida);
    else
        todos << "-out" << QString::fromStdString(saida) << QString::fromStdString(entrada);
    ASSERT_EQ(QProcess::execute("openssl", todos), 0);
}

// The program folder, file by file, leaving out the logs that every run writes.
std::map<std::string, std::string> retrato(const fs::path &pasta) {
    // Keyed by relative path, so two snapshots compare equal whatever order the folder is walked
    // in. Folders are entered with a trailing slash, which makes an empty folder left behind show
    // up as a difference too.
    std::map<std::string, std::string> r;
    for (auto it = fs::recursive_directory_iterator(pasta); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), pasta).string();
        // Matches by prefix, so anything directly in the folder whose name begins with "log" is
        // left out, logUpdate.txt among them.
        if (rel.starts_with("log"))
            continue;
        // symlink_status looks at the link itself, so a link is recorded by its target. Plain
        // status would follow it and record the target's content as if it were a file of the
        // folder.
        if (fs::is_symlink(it->symlink_status()))
            r[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(it->symlink_status()))
            r[rel + "/"] = "";
        else
            r[rel] = ler(it->path()) + "|" + std::to_string(static_cast<int>(it->status().permissions()));
    }
    return r;
}

// The process's time zone for a while.
class FusoHorario {
public:
    // The C library keeps the zone it has already read, so a changed TZ takes effect for certain
    // only after tzset().
    explicit FusoHorario(const std::string &zona) : env_(std::make_unique<ScopedEnv>("TZ", zona)) { tzset(); }
    ~FusoHorario() {
        // The ScopedEnv has to end before tzset() reads the variable again. A plain member would
        // be destroyed only after this body had run, too late for that call.
        env_.reset();
        tzset();
    }

private:
    std::unique_ptr<ScopedEnv> env_;
};

// A radio item is clicked on its round mark, as the operator does.
void clicarItem(QAbstractButton *item) {
    // A button group returns null for an id it does not have; the test then fails here instead of
    // crashing in the click.
    ASSERT_NE(item, nullptr);
    // The default click point is the centre of the widget, which on a wide item can lie outside
    // the part that reacts. Eight pixels from the left edge hits the mark.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
}

// A till's data root, the release tree the server serves, and the updater window.
struct Atualizacao {
    // Members are destroyed in reverse order, so the window goes before the driver, the server,
    // the release tree and the database context it was opened with.
    BancoTeste b{{"-firebird"}, false};
    TempDir arvore;
    std::unique_ptr<ServidorFtp> servidor;
    DriverTeste driver;
    std::unique_ptr<TFrmUpdater> janela;
    // Paths handed to the Reiniciar hook, in order. Their number is the number of restarts the
    // window asked for.
    std::vector<std::string> reinicios;
    // The texts of each progress signal: the kilobytes figure, then the percentage.
    std::vector<std::pair<std::string, std::string>> progresso;
    // Taken once, so all the file times of a test are offsets from the same moment.
    const std::time_t agora = std::time(nullptr);

    fs::path pasta() const { return fs::path(b.pasta()) / "PDV"; }
    fs::path remoto(const std::string &caminho) const { return fs::path(arvore.path()) / caminho; }
    // The log is converted before it is searched, because the expected texts in this source are
    // UTF-8 and many have accents.
    std::string log() const { return zv::platform::os::AnsiParaUtf8(ler(pasta() / "logUpdate.txt")); }

    // The server starts first because its port is known only then. The release tree and the
    // settings a test needs are prepared before this call; an empty certificado serves plain FTP.
    void iniciar(const std::string &certificado = "servidor") {
        servidor = std::make_unique<ServidorFtp>(arvore.path(), certificado);
        auto &s = b.contexto->settings;
        s.Gravar("Atualizacao", "Servidor", "127.0.0.1");
        s.Gravar("Atualizacao", "Porta", std::to_string(servidor->Porta()));
        s.Gravar("Atualizacao", "Usuario", "zorv");
        s.Gravar("Atualizacao", "Senha", kSenha);
        s.Gravar("Atualizacao", "ArquivoCA", pastaCertificados() + "/ac-servidor.pem");
        s.Gravar("Atualizacao", "TempoLimite", "10");
        // Unsigned releases unless a test sets the maker's key: the store's explicit choice.
        if (s.Ler("Atualizacao", "PermitirSemAssinatura", "").empty())
            s.Gravar("Atualizacao", "PermitirSemAssinatura", "1");
        TConfigAtualizacao::Ler(s); // every key written now, so the settings file stays as it is
        abrir();
    }
    // Opens the window on whatever settings exist. Called without iniciar(), it gives a window
    // with no server configured.
    void abrir() {
        janela = std::make_unique<TFrmUpdater>(*b.contexto);
        // The name must match the program that programaInstalado() writes and the entry inside the
        // archives, since that file is the one backed up and replaced.
        janela->NomeDoExecutavel = "zorvana";
        janela->PastaPrograma = pasta().string();
        // The hook only records the path, so the test can go on after an update that ends in a
        // restart.
        janela->Reiniciar = [this](const std::string &programa) { reinicios.push_back(programa); };
        QObject::connect(janela.get(), &TFrmUpdater::ProgressoExibido,
                         [this](const QString &kb, const QString &p) {
                             progresso.emplace_back(kb.toStdString(), p.toStdString());
                         });
        janela->show();
        // Gives the event loop a moment to deal with the newly shown window before a test clicks
        // on it.
        QTest::qWait(20);
    }
    // Presses "Baixar Atualizações" and waits for the dialog that ends the pass.
    std::string baixar() {
        // The pass counts as finished when there is one dialog more than now, so a second pass in
        // the same test does not take the first one's dialog for its own. After 60 seconds without
        // a dialog the result is an empty text.
        const size_t antes = driver.vistos.size();
        QTest::mouseClick(janela->btnVerifica, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.vistos.size() > antes; }, 60000));
        // The dialog may come up before the thread has ended. Waiting for it lets the test look at
        // files and log that no longer change. Worker() is null when no pass was started.
        if (janela->Worker())
            janela->Worker()->wait(10000);
        QTest::qWait(20);
        return driver.vistos.size() > antes ? driver.vistos.back().texto : "";
    }
    // The ids as the tests use them: 0 is the stable channel, 1 is Beta and 2 is the choice of a
    // version from the list.
    void escolherCanal(int canal) { clicarItem(janela->grupoVersao->button(canal)); }
    // The old program, its old backup and a few files of the folder.
    void programaInstalado() {
        // One day old, so files served with times from the last hours are newer than the installed
        // ones.
        gravar(pasta() / "zorvana", "executavel velho", agora - 86400);
        fs::permissions(pasta() / "zorvana", fs::perms::owner_all);
        // A backup from an earlier update: a successful install has to replace it, and a failed
        // one has to leave it alone.
        gravar(pasta() / "zorvana_Backup", "backup antigo", agora - 2 * 86400);
        gravar(pasta() / "Schemas/nfe.xsd", "esquema velho", agora - 86400);
    }
};

TEST(Updater, EstavelTrazSoOsArquivosMaisNovosDaUltimaVersaoListadaEReinicia) {
    Atualizacao a;
    // Listing order, not number order: "2,81" is the last numeric entry between the first and the last.
    const auto t = a.agora - 3600;
    gravar(a.remoto("release/Estavel/.ordem"), "Antigas\n2,90\n2,81\n3,00\n");
    // The folders that must not be chosen each hold errado.txt, so picking the wrong version shows
    // up as that file in the program folder.
    gravar(a.remoto("release/Estavel/Antigas/PDV/errado.txt"), "errado", t);
    gravar(a.remoto("release/Estavel/2,90/PDV/errado.txt"), "errado", t);
    gravar(a.remoto("release/Estavel/3,00/PDV/errado.txt"), "errado", t);
    const fs::path v = a.remoto("release/Estavel/2,81/PDV");
    zip(v / "zorvana.zip", {"zorvana=executavel novo", "Schemas/nfe.xsd=esquema novo"}, t);
    gravar(v / "novo.txt", "texto novo", t);
    gravar(v / "grande.bin", std::string(3000, 'g'), t);
    gravar(v / "antigo.txt", "remoto mais velho", t);
    gravar(v / "igual.txt", "remoto da mesma hora", t);
    // The manifest lists just the three files that come down. antigo.txt and igual.txt are missing
    // from it, and the pass still succeeds because they are not fetched. The "*" before grande.bin
    // is the binary mark of sha256sum, which has to be accepted like the two spaces.
    gravar(v / "SHA256SUMS",
           sha256(v / "zorvana.zip") + "  zorvana.zip\n" + sha256(v / "novo.txt") + "  novo.txt\n" +
               sha256(v / "grande.bin") + " *grande.bin\n",
           t);
    gravar(a.remoto("release/Ferramentas/ferramenta.txt"), "ferramenta", t);
    a.programaInstalado();
    // Times compare as instants: a local file one hour newer stays, whatever the zone of the till.
    FusoHorario zona("America/Sao_Paulo");
    gravar(a.pasta() / "antigo.txt", "local mais novo", t + 3600);
    // The same time on both sides: only a strictly newer remote file replaces a local one, so this
    // copy has to stay.
    gravar(a.pasta() / "igual.txt", "local da mesma hora", t);
    a.iniciar();

    EXPECT_EQ(a.baixar(), "Sistema atualizado com sucesso, e irá reiniciar.");
    const fs::path p = a.pasta();
    EXPECT_EQ(ler(p / "zorvana"), "executavel novo");
    EXPECT_EQ(ler(p / "zorvana_Backup"), "executavel velho");
    EXPECT_EQ(ler(p / "Schemas/nfe.xsd"), "esquema novo");
    EXPECT_EQ(ler(p / "novo.txt"), "texto novo");
    EXPECT_EQ(ler(p / "grande.bin").size(), 3000u);
    // The archive itself stays beside the files extracted from it, while the manifest below is
    // used for checking only and is not installed.
    EXPECT_TRUE(fs::exists(p / "zorvana.zip"));
    EXPECT_EQ(ler(p / "antigo.txt"), "local mais novo");
    EXPECT_EQ(ler(p / "igual.txt"), "local da mesma hora");
    EXPECT_EQ(ler(p / "Ferramentas/ferramenta.txt"), "ferramenta");
    EXPECT_FALSE(fs::exists(p / "errado.txt"));
    EXPECT_FALSE(fs::exists(p / "SHA256SUMS"));
    // Nothing of the staging folder may be left after a successful install.
    EXPECT_FALSE(fs::exists(p / zv::app::TThreadConnection::kPastaPreparo));
    ASSERT_EQ(a.reinicios.size(), 1u);
    EXPECT_EQ(a.reinicios[0], (p / "zorvana").string());
    EXPECT_EQ(a.janela->Worker()->VersaoAtualizacao(), "2,81");

    // 3000 bytes are 2 KB: the figures show; the small files show none.
    ASSERT_FALSE(a.progresso.empty());
    EXPECT_EQ(a.progresso.back(), std::make_pair(std::string("2 KB de 2 KB"), std::string("100%")));
    EXPECT_TRUE(a.janela->Image2->isVisible());
    // Input must not remain blocked once the pass is over, or the operator could not use the
    // window again.
    EXPECT_FALSE(zv::platform::ui::PlataformaUi::Instancia().EntradaBloqueada());
    EXPECT_EQ(a.janela->lbKbTrans->text().toStdString(), "Bytes Transferidos: ");

    const std::string log = a.log();
    // Only the presence of each step is checked here, not the order in which they were logged.
    for (const char *passo : {"Verificando atualizações....", "Procurando versão mais nova.",
                              "Versão mais nova encontrada e selecionada.", "Atualizando arquivos na Raiz.",
                              "Atualizado arquivos na Raiz.", "Atualizando arquivos de suporte.",
                              "Atualizado arquivos de suporte.", "Arquivos Atualizados."})
        EXPECT_NE(log.find(passo), std::string::npos) << passo;
    // This file was examined but kept, so the log has to name files that are looked at and not
    // only those that are fetched.
    EXPECT_NE(log.find("Verificando: " + (p / "antigo.txt").string()), std::string::npos);
    EXPECT_EQ(log.find(kSenha), std::string::npos);
}

TEST(Updater, BetaComArquivoPequenoTerminaSemReiniciarENadaNovoNaoBaixaDeNovo) {
    Atualizacao a;
    gravar(a.remoto("release/Beta/PDV/leiame.txt"), std::string(500, 'l'), a.agora - 60);
    // A pass also reads the tools folder, which is left empty here so that the channel's file is
    // the only thing to install.
    fs::create_directories(a.remoto("release/Ferramentas"));
    a.programaInstalado();
    a.iniciar();
    a.escolherCanal(1);
    EXPECT_TRUE(a.janela->btnVerifica->isEnabled());

    EXPECT_EQ(a.baixar(), "Sistema atualizado com sucesso!");
    EXPECT_EQ(ler(a.pasta() / "leiame.txt"), std::string(500, 'l'));
    EXPECT_TRUE(a.progresso.empty()); // under 1 KB: no figures
    // The release brought no new executable, so there is nothing to restart for.
    EXPECT_TRUE(a.reinicios.empty());
    EXPECT_EQ(ler(a.pasta() / "zorvana"), "executavel velho");

    // Nothing newer on the server: nothing comes down again.
    const auto antes = retrato(a.pasta());
    // The content changes but the time does not. The snapshot must stay equal, which shows that
    // the time decides whether a file is fetched.
    gravar(a.remoto("release/Beta/PDV/leiame.txt"), "outro texto", a.agora - 60);
    EXPECT_EQ(a.baixar(), "Sistema atualizado com sucesso!");
    EXPECT_EQ(retrato(a.pasta()), antes);
}

TEST(Updater, EscolherVersaoListaUmaVezEHabilitaOBotaoSoComAVersaoEscolhida) {
    Atualizacao a;
    // The first and the last entry are dropped, and so is "notas", which is not a number. That
    // leaves 2,90 and 2,81 in the listing's order.
    gravar(a.remoto("release/Estavel/.ordem"), "Antigas\n2,90\nnotas\n2,81\n3,00\n");
    gravar(a.remoto("release/Estavel/2,90/PDV/da-290.txt"), "versao 2,90", a.agora - 60);
    fs::create_directories(a.remoto("release/Ferramentas"));
    a.programaInstalado();
    a.iniciar();

    a.escolherCanal(2);
    EXPECT_FALSE(a.janela->btnVerifica->isEnabled());
    EXPECT_TRUE(a.janela->rg_select->isVisible());
    EXPECT_TRUE(a.janela->btn_buscar->isVisible());
    // The second press must give the same two items, not append them again.
    for (int vez = 0; vez < 2; ++vez) {
        QTest::mouseClick(a.janela->btn_buscar, Qt::LeftButton);
        std::vector<std::string> itens;
        for (auto *r : a.janela->grupoSelect->buttons())
            itens.push_back(r->text().toStdString());
        EXPECT_EQ(itens, (std::vector<std::string>{"2,90", "2,81"}));
        EXPECT_FALSE(a.janela->btnVerifica->isEnabled());
    }
    // Button 0 is the first item listed, 2,90, whose folder holds da-290.txt.
    clicarItem(a.janela->grupoSelect->button(0));
    EXPECT_TRUE(a.janela->btnVerifica->isEnabled());
    EXPECT_EQ(a.baixar(), "Sistema atualizado com sucesso!");
    EXPECT_EQ(ler(a.pasta() / "da-290.txt"), "versao 2,90");

    // Back to "Estável": the list hides and the button is free again.
    a.escolherCanal(0);
    EXPECT_FALSE(a.janela->rg_select->isVisible());
    EXPECT_TRUE(a.janela->btnVerifica->isEnabled());
}

TEST(Updater, ArquivosHostisTerminamEmErroComAPastaDoProgramaIntacta) {
    struct Caso {
        const char *nome;
        // Prepares the release, and sometimes the settings or the program folder, before the
        // server starts. It receives the Beta folder because that is the channel each case
        // downloads.
        std::function<void(Atualizacao &, const fs::path &beta)> montar;
        // A part of the text expected in the error dialog, so a case cannot pass by failing for
        // another reason.
        const char *motivo;
    };
    // The cases are built before any Atualizacao exists, so they share a time of their own.
    const std::time_t t = std::time(nullptr) - 60;
    const Caso casos[] = {
        {"nome com ../ na listagem",
         [&](Atualizacao &, const fs::path &beta) {
             // A good file is listed ahead of the bad name and must not be installed either: one
             // bad name refuses the whole pass.
             gravar(beta / "bom.txt", "bom", t);
             gravar(beta / ".ordem", "bom.txt\n../fora.txt\n");
         },
         "traz nomes que não são de arquivos: \"../fora.txt\""},
        {"entrada ../x",
         [&](Atualizacao &, const fs::path &beta) {
             zip(beta / "zorvana.zip", {"zorvana=novo", "../x=fora"}, t);
         },
         "traz a entrada \"../x\", fora da pasta do programa"},
        {"entrada /etc/x",
         [&](Atualizacao &, const fs::path &beta) {
             zip(beta / "zorvana.zip", {"zorvana=novo", "/etc/x=fora"}, t);
         },
         "traz a entrada \"/etc/x\", fora da pasta do programa"},
        {"entrada que é um link",
         [&](Atualizacao &, const fs::path &beta) {
             zip(beta / "zorvana.zip", {"zorvana=novo", "link:cfg=/etc"}, t);
         },
         "traz o link \"cfg\""},
        {"download truncado",
         [&](Atualizacao &, const fs::path &beta) {
             // A complete file in the same release, which must not reach the program folder when
             // another download breaks off.
             gravar(beta / "a.txt", "primeiro", t);
             gravar(beta / "grande.bin", std::string(5000, 'x'), t);
             gravar(beta / ".truncar", "grande.bin\n");
         },
         "Não foi possível baixar grande.bin | Motivo: "},
        {"arquivo que falha no teste do 7z",
         [&](Atualizacao &, const fs::path &beta) {
             zip(beta / "zorvana.zip", {"zorvana=novo", "dados.txt=CONTEUDO-QUE-SERA-CORROMPIDO"}, t);
             std::string bytes = ler(beta / "zorvana.zip");
             // Relies on the script storing the text uncompressed, so that it can be found in the
             // archive. Changing one letter keeps every size the same, which leaves the archive's
             // checksum test to notice it.
             bytes[bytes.find("CONTEUDO-QUE")] = 'X';
             gravar(beta / "zorvana.zip", bytes, t);
         },
         "o arquivo zorvana.zip não passou no teste do 7z"},
        {"arquivo que se expande acima do limite",
         [&](Atualizacao &a, const fs::path &beta) {
             // 2 KB that expand to 2 MB, with the limit at 1 MB.
             a.b.contexto->settings.Gravar("Atualizacao", "LimiteExtracaoMB", "1");
             // The expected total is 2097152 bytes for dados.bin plus the 4 of "novo", that is
             // 2097156, against a limit of 1 MB.
             zip(beta / "zorvana.zip", {"zorvana=novo", "zeros:dados.bin=2097152"}, t);
         },
         "o arquivo zorvana.zip se expande em 2097156 bytes, acima do limite de 1 MB"},
        {"resumo que não confere",
         [&](Atualizacao &, const fs::path &beta) {
             gravar(beta / "a.txt", "primeiro", t);
             gravar(beta / "b.txt", "adulterado", t);
             gravar(beta / "SHA256SUMS",
                    sha256(beta / "a.txt") + "  a.txt\n" + std::string(64, '0') + "  b.txt\n", t);
         },
         "o resumo SHA-256 de b.txt não confere com SHA256SUMS"},
        {"arquivo que não consta do resumo",
         [&](Atualizacao &, const fs::path &beta) {
             gravar(beta / "a.txt", "primeiro", t);
             // An empty manifest is still a manifest: each downloaded file must be listed in it.
             // This differs from a folder with no manifest, which is accepted in the unsigned Beta
             // test.
             gravar(beta / "SHA256SUMS", "", t);
         },
         "a.txt não consta de SHA256SUMS"},
        {"troca que falha ao colocar no lugar",
         [&](Atualizacao &a, const fs::path &beta) {
             // "sub" is a file in the program folder: the archive's "sub/x.txt" cannot be placed.
             gravar(beta / "a.txt", "primeiro", t);
             // The other entries can be placed, so an unchanged snapshot also means that whatever
             // had been moved before the failure was put back.
             zip(beta / "zorvana.zip", {"zorvana=novo", "Schemas/nfe.xsd=esquema novo", "sub/x.txt=x"}, t);
             gravar(a.pasta() / "sub", "um arquivo", t - 86400);
         },
         "não foi possível colocar os arquivos no lugar"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh database, release tree and program folder for each case, so nothing carries over
        // from the one before.
        Atualizacao a;
        a.programaInstalado();
        fs::create_directories(a.remoto("release/Ferramentas"));
        c.montar(a, a.remoto("release/Beta/PDV"));
        a.iniciar();
        a.escolherCanal(1);
        // Taken after the window is open, so files created by opening it do not count as changes
        // made by the pass.
        const auto antes = retrato(a.pasta());

        const std::string texto = a.baixar();
        EXPECT_TRUE(texto.starts_with("Erro na Atualização: ")) << texto;
        EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
        EXPECT_EQ(a.driver.vistos.back().tipo, zv::platform::ui::InfoDialogo::Tipo::Erro);
        // Covers contents, permissions, links and folders, so a staging folder left behind would
        // fail here as well.
        EXPECT_EQ(retrato(a.pasta()), antes);
        EXPECT_EQ(ler(a.pasta() / "zorvana"), "executavel velho");
        EXPECT_TRUE(a.reinicios.empty());
        EXPECT_TRUE(a.janela->Image2->isVisible());
        EXPECT_EQ(a.log().find(kSenha), std::string::npos);
    }
}

TEST(Updater, ServidorSemTLSOuNaoConfiavelEhRecusado) {
    struct Caso {
        const char *certificado; // empty: plain FTP
        bool permitirSemTLS;
        // False asks for active data connections, where the server connects back to the client.
        bool passivo;
        bool chave; // the till holds the maker's key and the release is signed
        bool aceito;
    };
    // Two combinations are accepted: TLS with the "servidor" certificate, signed or not, and plain
    // FTP when both the setting and the maker's key are there. The other rows lack one of these
    // conditions.
    const Caso casos[] = {
        {"desconhecida", false, true, false, false},
        {"outro-nome", false, true, false, false},
        {"", false, true, false, false},
        {"", false, true, true, false},  // a key alone does not waive TLS
        {"", true, false, false, false}, // plain FTP only for signed releases
        {"", true, false, true, true},   // allowed plain, and the data connections active
        {"servidor", true, true, true, true},
        {"servidor", false, true, false, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.certificado) + (c.permitirSemTLS ? " PermitirSemTLS" : "") +
                     (c.chave ? " chave" : ""));
        Atualizacao a;
        gravar(a.remoto("release/Beta/PDV/leiame.txt"), "leia-me", a.agora - 60);
        fs::create_directories(a.remoto("release/Ferramentas"));
        a.programaInstalado();
        a.b.contexto->settings.Gravar("Atualizacao", "PermitirSemTLS", c.permitirSemTLS ? "1" : "0");
        a.b.contexto->settings.Gravar("Atualizacao", "Passivo", c.passivo ? "1" : "0");
        if (c.chave) {
            // Signed after leiame.txt has been written, because the manifest takes the digests of
            // the files as they are at that moment.
            assinar(a.remoto("release/Beta/PDV"));
            a.b.contexto->settings.Gravar("Atualizacao", "ChavePublica", pastaChaves() + "/mestre.pub");
        }
        a.iniciar(c.certificado);
        a.escolherCanal(1);
        const std::string texto = a.baixar();
        if (c.aceito) {
            EXPECT_EQ(texto, "Sistema atualizado com sucesso!");
            EXPECT_EQ(ler(a.pasta() / "leiame.txt"), "leia-me");
        } else {
            // A refused server is reported with its own opening, different from the "Erro na
            // Atualização: " used when a release is refused.
            EXPECT_TRUE(
                texto.starts_with("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: "))
                << texto;
            EXPECT_FALSE(fs::exists(a.pasta() / "leiame.txt"));
        }
        // With the setting on but no key, the message has to say that the key is what is missing,
        // not just that the connection failed.
        if (c.permitirSemTLS && !c.chave) {
            EXPECT_NE(texto.find("PermitirSemTLS = 1 só é aceito com a chave pública das atualizações"),
                      std::string::npos)
                << texto;
        }
        const std::string log = a.log();
        EXPECT_EQ(log.find(kSenha), std::string::npos);
        // The log must mention the setting exactly when it is on, in accepted and refused passes
        // alike.
        EXPECT_EQ(log.find("PermitirSemTLS = 1") != std::string::npos, c.permitirSemTLS);
    }
}

// With the maker's key set, over plain FTP (where anyone on the network can play the server): only a
// release whose SHA256SUMS the key signed, with every file matching it, is installed.
TEST(Updater, ComChavePublicaSoAVersaoAssinadaPeloFabricanteEhInstalada) {
    struct Caso {
        const char *nome;
        std::function<void(const fs::path &beta, const fs::path &ferramentas)> montar;
        const char *chaveDoCaixa; // the public key the till holds, in pastaChaves() (empty: a missing file)
        const char *motivo;       // empty: installed
    };
    const std::time_t t = std::time(nullptr) - 60;
    // Writes the release without signing it, so each case decides what is changed before and what
    // after the call to assinar().
    const auto versao = [t](const fs::path &beta) {
        zip(beta / "zorvana.zip", {"zorvana=executavel novo", "Schemas/nfe.xsd=esquema novo"}, t);
        gravar(beta / "leiame.txt", "leia-me", t);
    };
    const Caso casos[] = {
        {"assinada pelo fabricante",
         [&](const fs::path &beta, const fs::path &ferr) {
             versao(beta);
             assinar(beta);
             // With the maker's key set, the tools need a signed manifest of their own; the
             // program's manifest does not cover them.
             gravar(ferr / "ferramenta.txt", "ferramenta", t);
             assinar(ferr);
         },
         "mestre.pub", ""},
        {"assinada com Ed25519",
         [&](const fs::path &beta, const fs::path &) {
             // The tools folder stays empty and unsigned here, yet the pass succeeds: an empty
             // folder does not need a manifest.
             versao(beta);
             assinar(beta, "ed");
         },
         "ed.pub", ""},
        {"sem assinatura",
         [&](const fs::path &beta, const fs::path &) {
             versao(beta);
             assinar(beta);
             fs::remove(beta / "SHA256SUMS.sig");
         },
         "mestre.pub", "a pasta /release/Beta/PDV/ do servidor não traz SHA256SUMS.sig"},
        {"sem SHA256SUMS", [&](const fs::path &beta, const fs::path &) { versao(beta); }, "mestre.pub",
         "a pasta /release/Beta/PDV/ do servidor não traz SHA256SUMS,"},
        {"assinada por outra chave",
         [&](const fs::path &beta, const fs::path &) {
             versao(beta);
             assinar(beta, "outra");
         },
         "mestre.pub", "a assinatura de SHA256SUMS em /release/Beta/PDV/ não confere com a chave pública"},
        {"executável trocado e SHA256SUMS refeito depois da assinatura",
         [&](const fs::path &beta, const fs::path &) {
             versao(beta);
             assinar(beta);
             // Every digest in the rewritten manifest matches its file, so comparing files with
             // digests would find nothing. Only the signature, made over the earlier manifest,
             // reveals the change.
             zip(beta / "zorvana.zip", {"zorvana=executavel do atacante"}, t);
             gravar(beta / "SHA256SUMS", sha256(beta / "zorvana.zip") + "  zorvana.zip\n" +
                                             sha256(beta / "leiame.txt") + "  leiame.txt\n");
         },
         "mestre.pub", "a assinatura de SHA256SUMS em /release/Beta/PDV/ não confere com a chave pública"},
        {"executável trocado com SHA256SUMS assinado intacto",
         [&](const fs::path &beta, const fs::path &) {
             versao(beta);
             assinar(beta);
             // The reverse of the case before: the manifest and its signature still agree, so it
             // is the digest of the archive that must give the change away.
             zip(beta / "zorvana.zip", {"zorvana=executavel do atacante"}, t);
         },
         "mestre.pub", "o resumo SHA-256 de zorvana.zip não confere com SHA256SUMS"},
        {"assinatura vazia",
         [&](const fs::path &beta, const fs::path &) {
             versao(beta);
             assinar(beta);
             // The signature file exists but is empty. It has to be reported as one that does not
             // match, neither as missing nor as valid.
             gravar(beta / "SHA256SUMS.sig", "");
         },
         "mestre.pub", "não confere com a chave pública"},
        {"ferramentas sem assinatura",
         [&](const fs::path &beta, const fs::path &ferr) {
             // The program's release is complete and correctly signed, but one refused folder must
             // hold back the whole pass, the program included.
             versao(beta);
             assinar(beta);
             gravar(ferr / "ferramenta.txt", "ferramenta do atacante", t);
         },
         "mestre.pub", "a pasta /release/Ferramentas/ do servidor não traz SHA256SUMS,"},
        {"chave do caixa que não existe",
         [&](const fs::path &beta, const fs::path &) {
             // A key that is configured but cannot be read has to stop the pass. It must not fall
             // back to unsigned releases, even though iniciar() turns PermitirSemAssinatura on in
             // this test.
             versao(beta);
             assinar(beta);
         },
         "", "não foi possível ler a chave pública"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Atualizacao a;
        a.programaInstalado();
        fs::create_directories(a.remoto("release/Ferramentas"));
        c.montar(a.remoto("release/Beta/PDV"), a.remoto("release/Ferramentas"));
        auto &s = a.b.contexto->settings;
        s.Gravar("Atualizacao", "PermitirSemTLS", "1");
        // An empty name is replaced by one that pastaChaves() never creates, so the setting is
        // filled in but points to a missing file.
        s.Gravar("Atualizacao", "ChavePublica",
                 pastaChaves() + "/" + (*c.chaveDoCaixa ? c.chaveDoCaixa : "nenhuma.pub"));
        a.iniciar("");
        a.escolherCanal(1);
        const auto antes = retrato(a.pasta());

        const std::string texto = a.baixar();
        if (!*c.motivo) {
            EXPECT_EQ(texto, "Sistema atualizado com sucesso, e irá reiniciar.");
            EXPECT_EQ(ler(a.pasta() / "zorvana"), "executavel novo");
            EXPECT_EQ(ler(a.pasta() / "leiame.txt"), "leia-me");
            EXPECT_FALSE(fs::exists(a.pasta() / "SHA256SUMS"));
            EXPECT_FALSE(fs::exists(a.pasta() / "SHA256SUMS.sig"));
            EXPECT_NE(a.log().find(
                          "SHA256SUMS de /release/Beta/PDV/ assinado pela chave pública das atualizações."),
                      std::string::npos);
            // An installed case ends here; the checks below are for refusals.
            continue;
        }
        EXPECT_TRUE(texto.starts_with("Erro na Atualização: ")) << texto;
        EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
        EXPECT_EQ(retrato(a.pasta()), antes);
        EXPECT_EQ(ler(a.pasta() / "zorvana"), "executavel velho");
        EXPECT_TRUE(a.reinicios.empty());
    }
}

// A release the maker signed goes in only where and when it was meant to: an older signed release served
// again (the listing putting it last, its files dated later), the installed version served again with later
// dates, a signed manifest moved to another folder, and one of another channel or product are all refused
// before anything is installed; without the maker's key nothing is taken unless the store said so.
TEST(Updater, VersaoAssinadaSoEntraNaSuaPastaESeForMaisNovaQueAInstalada) {
    // One hour in the past. Cases that serve files again use t + 7200, one hour in the future, so
    // by their dates they would be fetched and only the version can stop them.
    const std::time_t t = std::time(nullptr) - 3600;
    // A stable release of the program, signed for its folder, its files dated `quando`.
    const auto versao = [](Atualizacao &a, const std::string &v, std::time_t quando) {
        const fs::path pasta = a.remoto("release/Estavel/" + v + "/PDV");
        // The version is part of the program's content, so reading the installed file tells which
        // release went in.
        zip(pasta / "zorvana.zip", {"zorvana=executavel " + v}, quando);
        gravar(pasta / "leiame.txt", "leia-me " + v, quando);
        assinar(pasta);
    };
    // The stable folder's listing: the versions between a first and a last entry, in this order.
    const auto listagem = [](Atualizacao &a, const std::string &versoes) {
        // The updater drops the first and the last entry, so the versions are wrapped between two
        // names it will ignore. With "2,95\n2,90\n" the candidate it picks is 2,90, the last one
        // left.
        gravar(a.remoto("release/Estavel/.ordem"), "Antigas\n" + versoes + "fim\n");
    };
    // Copies the manifest and its signature along with the files. The bytes are the same, so the
    // signature still holds and only the identity lines can show that the folder is a different
    // one.
    const auto copiar = [](Atualizacao &a, const std::string &de, const std::string &para) {
        fs::create_directories(a.remoto(para));
        fs::copy(a.remoto(de), a.remoto(para), fs::copy_options::recursive);
    };
    struct Caso {
        const char *nome;
        std::function<void(Atualizacao &)> montar;
        std::function<void(Atualizacao &)> depois; // set: a first pass installs what `montar` served
        const char *motivo;
    };
    const Caso casos[] = {
        {"versão assinada mais antiga servida de novo",
         [&](Atualizacao &a) {
             versao(a, "2,95", t);
             listagem(a, "2,95\n");
         },
         [&](Atualizacao &a) {
             // Signed properly for its own folder, listed last and dated later than what is
             // installed. It is refused only because 2,90 is lower than the 2,95 recorded by the
             // first pass.
             versao(a, "2,90", t + 7200);
             listagem(a, "2,95\n2,90\n");
         },
         "a versão 2,90 de /release/Estavel/2,90/PDV/ não é mais nova que a instalada (2,95)"},
        {"mesma versão com data mais nova",
         [&](Atualizacao &a) {
             versao(a, "2,95", t);
             listagem(a, "2,95\n");
         },
         [&](Atualizacao &a) {
             // Writes each file back with the same bytes and a later time, so digests and
             // signature still match and the release differs from the installed one in its dates
             // alone.
             for (const auto &e : fs::directory_iterator(a.remoto("release/Estavel/2,95/PDV")))
                 gravar(e.path(), ler(e.path()), t + 7200);
         },
         "a versão 2,95 de /release/Estavel/2,95/PDV/ não é mais nova que a instalada (2,95)"},
        {"manifesto assinado movido para outra pasta",
         [&](Atualizacao &a) {
             versao(a, "2,95", t);
             copiar(a, "release/Estavel/2,95", "release/Estavel/2,96");
             listagem(a, "2,96\n");
         },
         {},
         "o SHA256SUMS de /release/Estavel/2,96/PDV/ é da pasta \"/release/Estavel/2,95/PDV/\" do servidor"},
        {"manifesto de outro canal",
         [&](Atualizacao &a) {
             const fs::path beta = a.remoto("release/Beta/PDV");
             zip(beta / "zorvana.zip", {"zorvana=executavel beta"}, t);
             assinar(beta);
             // The copied manifest names another folder as well as another channel. The expected
             // message shows that the channel is the mismatch reported.
             copiar(a, "release/Beta/PDV", "release/Estavel/2,97/PDV");
             listagem(a, "2,97\n");
         },
         {},
         "o SHA256SUMS de /release/Estavel/2,97/PDV/ é do canal \"Beta\", não do canal Estavel"},
        {"manifesto de outro produto",
         [&](Atualizacao &a) {
             const fs::path servidor = a.remoto("release/Estavel/2,95/SERVER");
             zip(servidor / "zorvana.zip", {"zorvana=gerenciador"}, t);
             assinar(servidor);
             // Here too the folder differs along with the product, and the product is what the
             // message must name.
             copiar(a, "release/Estavel/2,95/SERVER", "release/Estavel/2,95/PDV");
             listagem(a, "2,95\n");
         },
         {},
         "o SHA256SUMS de /release/Estavel/2,95/PDV/ é do produto \"SERVER\", não do produto PDV"},
        {"manifesto assinado que não diz de que versão é",
         [&](Atualizacao &a) {
             const fs::path pasta = a.remoto("release/Estavel/2,95/PDV");
             zip(pasta / "zorvana.zip", {"zorvana=executavel antigo"}, t);
             // Signed with the right key but without identity lines: a valid signature alone does
             // not say where the release belongs.
             assinar(pasta, "mestre", "");
             listagem(a, "2,95\n");
         },
         {},
         "o SHA256SUMS de /release/Estavel/2,95/PDV/ não informa Produto"},
        {"sem a chave pública e sem PermitirSemAssinatura",
         [&](Atualizacao &a) {
             versao(a, "2,95", t);
             listagem(a, "2,95\n");
             auto &s = a.b.contexto->settings;
             s.Gravar("Atualizacao", "ChavePublica", "");
             s.Gravar("Atualizacao", "PermitirSemTLS", "0");
             // Written as "0" and not left empty, because iniciar() turns an empty value into "1".
             // The server of this test speaks plain FTP with PermitirSemTLS off, yet the message
             // expected is the one about the key, not a failed access to the server.
             s.Gravar("Atualizacao", "PermitirSemAssinatura", "0");
         },
         {},
         "a chave pública das atualizações ([Atualizacao] ChavePublica) não está configurada"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Atualizacao a;
        a.programaInstalado();
        fs::create_directories(a.remoto("release/Ferramentas"));
        auto &s = a.b.contexto->settings;
        s.Gravar("Atualizacao", "PermitirSemTLS", "1");
        s.Gravar("Atualizacao", "ChavePublica", pastaChaves() + "/mestre.pub");
        // Runs after the common settings are written, so a case can override them, as the last one
        // does.
        c.montar(a);
        a.iniciar("");
        if (c.depois) {
            // The second pass depends on 2,95 being installed and recorded, so the test stops if
            // the first one fails.
            ASSERT_EQ(a.baixar(), "Sistema atualizado com sucesso, e irá reiniciar.");
            EXPECT_EQ(ler(a.pasta() / "zorvana"), "executavel 2,95");
            EXPECT_EQ(s.Ler("Atualizacao", "VersaoInstalada", ""), "2,95");
            c.depois(a);
        }
        const auto antes = retrato(a.pasta());
        // The first pass may already have asked for a restart, so the count is compared with this
        // value and not with zero.
        const size_t reinicios = a.reinicios.size();

        const std::string texto = a.baixar();
        EXPECT_TRUE(texto.starts_with("Erro na Atualização: ")) << texto;
        EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
        EXPECT_EQ(retrato(a.pasta()), antes);
        EXPECT_EQ(a.reinicios.size(), reinicios);
        // A refused release must not touch the recorded version: it stays at 2,95, or empty when
        // nothing was installed.
        EXPECT_EQ(s.Ler("Atualizacao", "VersaoInstalada", ""), c.depois ? "2,95" : "");
    }
}

// Version numbers as the release folders write them, compared exactly.
TEST(Updater, NumerosDeVersaoComparadosDigitoADigito) {
    struct Caso {
        const char *a, *b;
        int sinal;
    };
    // Digits after the separator compare as a fraction: 2,82 is below 2,9 because 8 is below 9,
    // and 2,90 equals 2.9 since trailing zeros do not count. A comma and a point mean the same,
    // zeros in front are ignored, and 10 is above 9,99 because the whole part is compared as a
    // number.
    const Caso casos[] = {
        {"2,82", "2,9", -1}, {"2,90", "2.9", 0}, {"10", "9,99", 1},  {"02,5", "2,50", 0},
        {"2,83", "2,82", 1}, {"3", "2,999", 1},  {"0,1", "0,01", 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        const int r = zv::app::CompararNumeroVersao(c.a, c.b);
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
        // The next check swaps the arguments and expects the opposite sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sinal);
        EXPECT_EQ(-((r > 0) - (r < 0)), (zv::app::CompararNumeroVersao(c.b, c.a) > 0) -
                                            (zv::app::CompararNumeroVersao(c.b, c.a) < 0));
    }
    // A field given twice is an error, even though each line is valid by itself: there would be no
    // telling which version counts.
    EXPECT_THROW(zv::app::LerIdentidadeRelease("Versao: 2,90\nVersao: 2,95\n"), zv::app::EAtualizacao);
    // Lines ending in CR LF are accepted without the CR reaching the values, and a digest line
    // between the fields is passed over.
    const auto id = zv::app::LerIdentidadeRelease("Produto: PDV\r\nCanal: Beta\r\n" + std::string(64, 'a') +
                                                  "  x.txt\r\nPasta: /release/Beta/PDV/\r\nVersao: 2,90\r\n");
    EXPECT_EQ(id.Produto + "|" + id.Canal + "|" + id.Pasta + "|" + id.Versao,
              "PDV|Beta|/release/Beta/PDV/|2,90");
}

// The archiver's listing as the updater reads it before extracting: what the entries expand to, and
// the entries it refuses.
TEST(Updater, ListagemDoArquivoSomaOQueEleExpandeERecusaOQueNaoPodeSerExtraido) {
    const auto entrada = [](const std::string &caminho, const std::string &resto) {
        return "Path = " + caminho + "\n" + resto + "\n";
    };
    // The block above the dashes describes the archive itself. Its Path line must not be taken for
    // an entry, nor its Physical Size added to the total.
    const std::string cabecalho =
        "Listing archive: a.zip\n\n--\nPath = a.zip\nType = zip\nPhysical Size = 9\n\n----------\n";
    struct Caso {
        const char *nome;
        std::string listagem;
        long long total; // -1: refused
        const char *motivo;
    };
    // In the first case 3 plus 4000000000 gives 4000000003, more than 32 bits hold; the folder's
    // empty size adds nothing and the trailing CR is ignored. In the second, the first size is
    // already the largest long long and the other does not fit in one, so the total stays at that
    // maximum instead of wrapping to a small or negative number that would pass the limit.
    const Caso casos[] = {
        {"arquivos e uma pasta",
         cabecalho + entrada("zorvana", "Folder = -\nSize = 3\nAttributes =  -rwxr-xr-x") + "\n" +
             entrada("sub", "Folder = +\nSize = \nAttributes = D drwxr-xr-x") + "\n" +
             entrada("sub/x.txt", "Folder = -\nSize = 4000000000\r"),
         4000000003LL, ""},
        {"tamanhos que somados passam do maior número",
         cabecalho + entrada("a", "Size = 9223372036854775807") + "\n" +
             entrada("b", "Size = 99999999999999999999"),
         std::numeric_limits<long long>::max(), ""},
        {"arquivo sem tamanho", cabecalho + entrada("a", "Folder = -\nSize = muito"), -1,
         "o arquivo a.zip não informa o tamanho de \"a\""},
        {"entrada fora da pasta", cabecalho + entrada("../a", "Size = 1"), -1, "fora da pasta do programa"},
        {"link", cabecalho + entrada("cfg", "Size = 4\nAttributes =  lrwxrwxrwx"), -1, "traz o link \"cfg\""},
        {"antes da linha de entradas nada conta", "Path = a.zip\nSize = 5\nPath = ../fora\n", 0, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.total >= 0) {
            EXPECT_EQ(zv::app::ConferirListagem7z(c.listagem, "a.zip"), c.total);
            continue;
        }
        try {
            zv::app::ConferirListagem7z(c.listagem, "a.zip");
            // Reached only when the listing was accepted. The exception is caught by hand because
            // its text has to be checked as well as its type.
            ADD_FAILURE() << "aceita";
        } catch (const zv::app::EAtualizacao &e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
        }
    }
}

TEST(Updater, SemServidorConfiguradoAJanelaAvisaENadaComeca) {
    Atualizacao a;
    // Opened without iniciar(), so no server address is in the settings. The click must bring up
    // one warning, and no worker may be created.
    a.abrir();
    QTest::mouseClick(a.janela->btnVerifica, Qt::LeftButton);
    ASSERT_EQ(a.driver.vistos.size(), 1u);
    EXPECT_NE(a.driver.vistos[0].texto.find("Servidor de atualização não configurado"), std::string::npos);
    EXPECT_EQ(a.janela->Worker(), nullptr);
    // The close picture closes the window.
    QTest::mouseClick(a.janela->Image2, Qt::LeftButton);
    EXPECT_FALSE(a.janela->isVisible());
}

TEST(Updater, BotaoAtualizacaoDaTelaPrincipalPedeSupervisorEAbreAJanela) {
    BancoTeste b;
    // The password is stored as the hash that GerarHashSenha makes of "9999", the same digits
    // typed into the supervisor window below.
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (12, 'CARLA', '" +
          zv::app::GerarHashSenha("9999") + "', '4', NULL, 1)");
    ASSERT_TRUE(b.CriarModulo());
    DriverTeste driver;
    zv::app::TfrmPrincipal principal(*b.contexto);
    std::vector<std::string> janelas;
    bool canais = false;
    // Each modal window that comes up is answered as the operator would.
    QTimer operador;
    // Remembers the window already answered, so a later tick does not answer it twice. Being a
    // QPointer it turns null when that window is deleted, and a new window that gets the same
    // address is not mistaken for it.
    QPointer<QWidget> ultima;
    // The button's click does not return while a modal window is open, so the answers come from a
    // timer that runs inside the window's own event loop.
    QObject::connect(&operador, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == ultima)
            return;
        ultima = modal;
        janelas.push_back(modal->metaObject()->className());
        if (auto *senha = qobject_cast<zv::app::TfrmSenha_Supervisor *>(modal)) {
            QTest::keyClicks(senha->ed_senha, "9999");
            QTest::keyClick(senha->ed_senha, Qt::Key_Return);
        } else if (auto *updater = qobject_cast<TFrmUpdater *>(modal)) {
            // Read before the click that closes the window: the stable channel must be preselected
            // and the download button ready to use.
            canais = updater->grupoVersao->button(0)->isChecked() && updater->btnVerifica->isEnabled();
            QTest::mouseClick(updater->Image2, Qt::LeftButton);
        }
    });
    operador.start(20);
    // Both windows are opened, answered and closed within this call, so the results can be checked
    // right after it.
    principal.btnAtualizador->click();
    EXPECT_EQ(janelas, (std::vector<std::string>{"zv::app::TfrmSenha_Supervisor", "zv::app::TFrmUpdater"}));
    EXPECT_TRUE(canais);
}

// The staged files and the folders that name them reach the disk before the journal commits the install
// (a power cut after the moves would otherwise leave empty files where the program's were).
TEST(Updater, ArquivosPreparadosVaoAoDiscoAntesDoDiario) {
    TempDir raiz;
    // Paths are compared below as exact text, so symbolic links in the temporary folder's path are
    // resolved first.
    const fs::path pasta = fs::canonical(raiz.path()) / "PDV";
    const fs::path preparo = pasta / zv::app::TThreadConnection::kPastaPreparo;
    gravar(pasta / "zorvana", "executavel velho");
    zv::app::TInstalacaoAtualizacao instalacao(preparo);
    // One staged file sits in a subfolder, so there are two staging folders whose entries must
    // reach the disk as well.
    const std::vector<fs::path> preparados = {preparo / "1" / "a.fr3", preparo / "1" / "Novos" / "b.fr3",
                                              preparo / "1" / "zorvana"};
    for (const auto &p : preparados)
        gravar(p, "novo " + p.filename().string());
    instalacao.arquivos = {{preparados[0], pasta / "Report" / "a.fr3"},
                           {preparados[1], pasta / "Novos" / "b.fr3"}};
    instalacao.executavel = {{preparados[2], pasta / "zorvana"}};
    instalacao.backup = pasta / "zorvana_Backup";
    std::vector<std::string> sincronizados;
    {
        // The spy lives only around Executar(), so the syncs it records come from the install and
        // not from preparing or checking the files.
        zv::test::EspiaFsync espia;
        instalacao.Executar();
        sincronizados = espia.Sincronizados();
    }
    EXPECT_EQ(ler(pasta / "Novos" / "b.fr3"), "novo b.fr3");
    // Gives the place of the first sync of that path, or -1 if it was never synced.
    const auto posicao = [&](const fs::path &p) {
        const auto it = std::find(sincronizados.begin(), sincronizados.end(), p.string());
        return it == sincronizados.end() ? -1 : static_cast<int>(it - sincronizados.begin());
    };
    // The journal is synced under a temporary name, and that sync is the mark the others must come
    // before.
    const int diario = posicao(preparo / (std::string(zv::app::TInstalacaoAtualizacao::kDiario) + ".tmp"));
    ASSERT_GE(diario, 0);
    // The three staged files and the two folders holding them. Syncing a file does not by itself
    // secure its name in the folder, so the folders need a sync of their own.
    for (const auto &p :
         {preparados[0], preparados[1], preparados[2], preparo / "1", preparo / "1" / "Novos"}) {
        SCOPED_TRACE(p);
        const int i = posicao(p);
        EXPECT_GE(i, 0) << "não foi ao disco";
        EXPECT_LT(i, diario) << "foi ao disco só depois do diário";
    }
}

// A release of 3000 files and the executable, put in place by a process killed half-way (as a power cut
// leaves it): the executable's name holds a program at every moment, and the next start finishes the
// install from the journal written before the first move, the originals kept until then.
TEST(Updater, InstalacaoMortaNoMeioEhConcluidaNoInicioSeguinte) {
    TempDir raiz;
    const fs::path pasta = fs::path(raiz.path()) / "PDV";
    const fs::path preparo = pasta / zv::app::TThreadConnection::kPastaPreparo;
    // Enough files for the install to last over many short slices, so that it can be caught in the
    // middle.
    constexpr int kArquivos = 3000;
    const auto nome = [](int i) { return "r" + std::to_string(i) + ".fr3"; };
    gravar(pasta / "zorvana", "executavel velho");
    gravar(pasta / "zorvana_Backup", "backup antigo");
    zv::app::TInstalacaoAtualizacao instalacao(preparo);
    for (int i = 0; i < kArquivos; ++i) {
        // Every third file is new to the program folder, in a folder of its own.
        const fs::path destino = i % 3 == 0 ? pasta / "Novos" / nome(i) : pasta / "Report" / nome(i);
        if (i % 3 != 0)
            gravar(destino, "velho " + std::to_string(i));
        // All files are staged flat in one folder whatever their destination, so colocados() can
        // look each one up by its number.
        gravar(preparo / "1" / nome(i), "novo " + std::to_string(i));
        instalacao.arquivos.push_back({preparo / "1" / nome(i), destino});
    }
    gravar(preparo / "1" / "zorvana", "executavel novo");
    instalacao.executavel = {{preparo / "1" / "zorvana", pasta / "zorvana"}};
    instalacao.backup = pasta / "zorvana_Backup";
    // Stored along with the install, so that the start that finishes it can hand the version back.
    instalacao.versoes["VersaoInstalada"] = "2,90";

    // Files are put in place in their order: the first still staged tells how many are.
    const auto colocados = [&] {
        // A binary search: files below `de` are already moved and those from `ate` on are still
        // staged. It takes about 12 lookups instead of up to 3000, and returns 3000 when nothing
        // is left. It is right only because files are moved in order and the installer is stopped
        // while it runs.
        int de = 0, ate = kArquivos;
        while (de < ate) {
            const int meio = (de + ate) / 2;
            if (fs::exists(preparo / "1" / nome(meio)))
                ate = meio;
            else
                de = meio + 1;
        }
        return de;
    };
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The child stops itself before the first move, so the parent controls it from the start. It
    // leaves through _exit, which runs no destructors: a normal exit path could remove the
    // temporary folder the parent still uses.
    if (filho == 0) {
        ::raise(SIGSTOP);
        try {
            instalacao.Executar();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // The installer runs in short slices, stopped between them, and is killed once about a third of the
    // files are in place.
    int status = 0;
    // WUNTRACED makes waitpid report a stopped child as well; without it the call would return
    // only at the child's end.
    ASSERT_EQ(::waitpid(filho, &status, WUNTRACED), filho);
    int feitos = 0;
    // The bound on the slices keeps the test from running forever if the installer makes no
    // progress.
    for (int fatia = 0; fatia < 200000 && feitos < kArquivos / 3; ++fatia) {
        ::kill(filho, SIGCONT);
        ::usleep(50);
        ::kill(filho, SIGSTOP);
        // The signal does not stop the child at once. Waiting for the stop to be reported means
        // that nothing moves while the folder is examined.
        ASSERT_EQ(::waitpid(filho, &status, WUNTRACED), filho);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the installer ended before it was killed";
        // Checked after every slice: the old program must stay complete under its name while the
        // other files are moved, since the executable comes last.
        ASSERT_EQ(ler(pasta / "zorvana"), "executavel velho");
        feitos = colocados();
    }
    ::kill(filho, SIGKILL);
    // Collects the killed child, so that no process is left over and the folder can no longer
    // change.
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    feitos = colocados();
    // Confirms that the kill fell in the middle, with at least 1000 of the 3000 files moved and
    // some still staged. Otherwise the resumed install below would prove nothing.
    ASSERT_GE(feitos, kArquivos / 3);
    ASSERT_LT(feitos, kArquivos);
    // Without the journal the next start would have no record of the moves still to be made.
    ASSERT_TRUE(fs::exists(preparo / zv::app::TInstalacaoAtualizacao::kDiario));
    EXPECT_EQ(ler(pasta / "zorvana"), "executavel velho");

    // The next start.
    const auto retomada = zv::app::RetomarInstalacaoInterrompida(pasta.string());
    EXPECT_TRUE(retomada.interrompida);
    // The version comes back from the journal, because the killed process had no chance to pass it
    // on itself.
    EXPECT_EQ(retomada.versoes, (std::map<std::string, std::string>{{"VersaoInstalada", "2,90"}}));
    int novos = 0;
    // Counts the files holding their new content at their destination, both the replaced ones and
    // those new to the folder, so that 3000 means none was lost or left old.
    for (int i = 0; i < kArquivos; ++i)
        novos += ler(i % 3 == 0 ? pasta / "Novos" / nome(i) : pasta / "Report" / nome(i)) ==
                 "novo " + std::to_string(i);
    EXPECT_EQ(novos, kArquivos);
    EXPECT_EQ(ler(pasta / "zorvana"), "executavel novo");
    // The backup now holds the program that was just replaced, no longer the older backup that was
    // there before.
    EXPECT_EQ(ler(pasta / "zorvana_Backup"), "executavel velho");
    // Removing the journal marks the install as finished, which is why the second call below finds
    // nothing interrupted.
    EXPECT_FALSE(fs::exists(preparo / zv::app::TInstalacaoAtualizacao::kDiario));
    // Nothing is left to finish at the start after.
    EXPECT_FALSE(zv::app::RetomarInstalacaoInterrompida(pasta.string()).interrompida);
}

} // namespace
