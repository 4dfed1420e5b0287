#pragma once

#include "CertificadosTeste.h"
#include "TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace zv::test {

// One scripted reply of the responder.
struct RespostaSoap {
    int status = 200;
    std::string corpo{};
    int atrasoMs = 0;
    bool silencio = false;                           // reads the request, never answers
    std::map<std::string, std::string> cabecalhos{}; // "{porta:<ouvinte>}" becomes that listener's port
    int pedacos = 0;                                 // body in pieces, intervaloMs apart
    int intervaloMs = 0;
    std::string autoridade{}; // "autorizacao", "retorno" or "consulta": the responder answers as an authority
    // The authority's way of answering an authorisation: "recebido" (103 and a receipt), "processando"
    // (105), "digest" (a protocol whose digest is not the note's); of a receipt query: "processando".
    std::string variante{};
};

// A note the responder authorised as an authority.
struct NotaAutorizada {
    std::string chave, protocolo;
    int numero = 0, serie = 0;
};

// One request as the responder logged it.
struct PedidoSoap {
    std::string ouvinte, metodo, caminho, corpo, cliente;
    std::string schema; // "valido", "invalido" (answered 225), or "" (no NF-e message inside)
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    int inicio = 0, fim = 0; // ticks of one counter: request read, reply about to go out (0: none yet)

    // The value of a header (name without regard to case); "<ausente>" when it was not sent.
    std::string Cabecalho(const std::string &nome) const {
        for (const auto &[k, v] : cabecalhos)
            if (QString::fromStdString(k).compare(QString::fromStdString(nome), Qt::CaseInsensitive) == 0)
                return v;
        return "<ausente>";
    }
};

// The local HTTPS SOAP responder (data/responder-soap.py) on 127.0.0.1, with its own test authority.
// Its listeners: "bom", "outro-nome", "desconhecida", "vencido", "tls11", "cliente-recusado", "http" and
// "proxy" (tunnels only, each tunnel logged as a CONNECT request).
// Client certificates are checked against the test store's authority (loja.pfx is accepted). Each NF-e
// message is checked against its official schema and answered with cStat 225 when it fails.
class ResponderSoap {
public:
    ResponderSoap() {
        int status = 0;
        const std::string saida = Executar(
            "bash " ZV_TEST_DATA "/gerar-certificados-servidor.sh " + pasta_.path() + "/srv", &status);
        if (status != 0)
            throw std::runtime_error("gerar-certificados-servidor.sh: " + saida);
        Roteiro({});
        int tubo[2];
        if (pipe(tubo) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&acoes, tubo[0]);
        const std::string python =
            std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        std::vector<std::string> args = {python,
                                         ZV_TEST_DATA "/responder-soap.py",
                                         "--pasta",
                                         pasta_.path() + "/srv",
                                         "--ca-cliente",
                                         Certificado("ac1.pem"),
                                         "--ca-cliente-outra",
                                         Certificado("ac2.pem"),
                                         "--roteiro",
                                         ArquivoRoteiro(),
                                         "--log",
                                         ArquivoLog(),
                                         "--schemas",
                                         ZV_RESOURCES_DIR "/Schemas/PL_010b_NT2025_002_v1.30",
                                         "--pai",
                                         std::to_string(getpid())};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int r = posix_spawnp(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        close(tubo[1]);
        if (r != 0) {
            close(tubo[0]);
            throw std::runtime_error("responder-soap.py não iniciou");
        }
        FILE *f = fdopen(tubo[0], "r");
        char linha[4096] = {};
        const bool leu = fgets(linha, sizeof linha, f) != nullptr;
        fclose(f);
        const QJsonObject portas = QJsonDocument::fromJson(QByteArray(linha)).object();
        if (!leu || portas.isEmpty())
            throw std::runtime_error("responder-soap.py não informou as portas");
        for (auto it = portas.begin(); it != portas.end(); ++it)
            portas_[it.key().toStdString()] = it.value().toInt();
    }

    ~ResponderSoap() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ResponderSoap(const ResponderSoap &) = delete;
    ResponderSoap &operator=(const ResponderSoap &) = delete;

    int Porta(const std::string &ouvinte) const { return portas_.at(ouvinte); }
    std::string URL(const std::string &ouvinte, const std::string &caminho) const {
        return std::string(ouvinte == "http" ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(Porta(ouvinte)) + caminho;
    }
    // The authority of the responder's good certificates.
    std::string CAServidor() const { return pasta_.path() + "/srv/ac-servidor.pem"; }

    // Replies by path, by "acao:<SOAP action>" or "*"; replaces the previous script and empties the log.
    void Roteiro(const std::map<std::string, RespostaSoap> &roteiro) {
        std::map<std::string, std::vector<RespostaSoap>> sequencias;
        for (const auto &[chave, r] : roteiro)
            sequencias[chave] = {r};
        RoteiroEmSequencia(sequencias, false);
    }
    // Each key answers its replies in turn, the last one repeating.
    void RoteiroEmSequencia(const std::map<std::string, std::vector<RespostaSoap>> &roteiro,
                            bool lista = true) {
        // A new script restarts every sequence, even when it repeats the previous one.
        const std::string temp = ArquivoRoteiro() + ".tmp";
        GravarArquivo(temp, TextoRoteiro(roteiro, ++serie_, lista));
        std::filesystem::rename(temp, ArquivoRoteiro());
        GravarArquivo(ArquivoLog(), "");
    }
    // The script file's text; `serie` tells one script from the next. `manterAutoridade`: the authority
    // keeps the notes it authorised under the previous script.
    static std::string TextoRoteiro(const std::map<std::string, std::vector<RespostaSoap>> &roteiro,
                                    int serie, bool lista = true, bool manterAutoridade = false) {
        QJsonObject raiz;
        for (const auto &[chave, respostas] : roteiro) {
            QJsonArray itens;
            for (const auto &r : respostas) {
                QJsonObject o;
                o["status"] = r.status;
                o["corpo"] = QString::fromStdString(r.corpo);
                o["atraso_ms"] = r.atrasoMs;
                o["silencio"] = r.silencio;
                o["pedacos"] = r.pedacos;
                o["intervalo_ms"] = r.intervaloMs;
                if (!r.autoridade.empty())
                    o["autoridade"] = QString::fromStdString(r.autoridade);
                if (!r.variante.empty())
                    o["variante"] = QString::fromStdString(r.variante);
                QJsonObject cab;
                for (const auto &[k, v] : r.cabecalhos)
                    cab[QString::fromStdString(k)] = QString::fromStdString(v);
                o["cabecalhos"] = cab;
                itens.append(o);
            }
            if (lista)
                raiz[QString::fromStdString(chave)] = itens;
            else if (!itens.isEmpty())
                raiz[QString::fromStdString(chave)] = itens.first();
        }
        raiz["_serie"] = serie;
        if (manterAutoridade)
            raiz["_manter_autoridade"] = true;
        return QJsonDocument(raiz).toJson().toStdString();
    }

    // Requests logged since the last script, of one listener or all.
    std::vector<PedidoSoap> Pedidos(const std::string &ouvinte = "") const {
        std::vector<PedidoSoap> pedidos;
        for (const QJsonObject &o : LinhasDoLog()) {
            if (o.isEmpty() || o.contains("autorizada"))
                continue;
            if (o.contains("fim_de")) {
                for (auto &p : pedidos)
                    if (p.inicio == o["fim_de"].toInt())
                        p.fim = o["fim"].toInt();
                continue;
            }
            PedidoSoap p;
            p.ouvinte = o["ouvinte"].toString().toStdString();
            p.metodo = o["metodo"].toString().toStdString();
            p.caminho = o["caminho"].toString().toStdString();
            p.corpo = o["corpo"].toString().toStdString();
            p.cliente = o["cliente"].toString().toStdString();
            p.schema = o["schema"].toString().toStdString();
            p.inicio = o["inicio"].toInt();
            for (const auto &c : o["cabecalhos"].toArray())
                p.cabecalhos.emplace_back(c.toArray()[0].toString().toStdString(),
                                          c.toArray()[1].toString().toStdString());
            pedidos.push_back(std::move(p));
        }
        std::erase_if(pedidos, [&](const PedidoSoap &p) { return !ouvinte.empty() && p.ouvinte != ouvinte; });
        return pedidos;
    }

    // The notes authorised since the last script, in order.
    std::vector<NotaAutorizada> Autorizadas() const {
        std::vector<NotaAutorizada> notas;
        for (const QJsonObject &o : LinhasDoLog()) {
            if (o.contains("autorizada"))
                notas.push_back({o["autorizada"].toString().toStdString(),
                                 o["protocolo"].toString().toStdString(), o["numero"].toInt(),
                                 o["serie"].toInt()});
        }
        return notas;
    }

    // The script the responder reads for every request, and its log: a test program of its own may
    // script a run's requests and read what the authority authorised.
    std::string ArquivoRoteiro() const { return pasta_.path() + "/roteiro.json"; }
    std::string ArquivoLog() const { return pasta_.path() + "/pedidos.jsonl"; }

private:
    // The responder's log, one JSON object per line (an unreadable line gives an empty object).
    std::vector<QJsonObject> LinhasDoLog() const {
        std::vector<QJsonObject> linhas;
        const std::string log = LerArquivo(ArquivoLog());
        size_t ini = 0;
        while (ini < log.size()) {
            size_t fim = log.find('\n', ini);
            if (fim == std::string::npos)
                fim = log.size();
            linhas.push_back(
                QJsonDocument::fromJson(QByteArray::fromStdString(log.substr(ini, fim - ini))).object());
            ini = fim + 1;
        }
        return linhas;
    }
    TempDir pasta_;
    pid_t pid_ = -1;
    int serie_ = 0;
    std::map<std::string, int> portas_;
};

} // namespace zv::test
