#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::app {

enum TTipoCampo { tcoString, tcoNumeric, tcoCurrency, tcoAlfa, tcoAlfaNum };

// A field the TEF manager asks the operator to type: money ("R$ 12,34"), digits, letters or free text,
// with minimum and maximum sizes and an optional mask whose "*" marks the typed positions.
class TFormObtemCampo : public QDialog {
public:
    explicit TFormObtemCampo(QWidget *pai = nullptr);

    void SetTitulo(const std::string &titulo);
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0; // 0: no limit
    TTipoCampo TipoCampo = tcoString;
    // Every "@" of the mask is kept as "*".
    void SetMascara(const std::string &mascara);
    const std::string &Mascara() const { return mascara_; }
    void SetOcultar(bool ocultar);
    // Money: the amount with "." and two decimals ("12.34"); with a mask: the typed characters only;
    // otherwise the text.
    std::string Resposta() const;
    void SetResposta(const std::string &resposta);

    QLabel *lTitulo;
    QLineEdit *edtResposta;
    QPushButton *btOk, *btVoltar, *btCancel;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void edtRespostaChange();
    // The characters typed into the mask's positions.
    std::string digitados() const;
    std::string digitosMoeda() const;
    int tamanhoResposta() const;
    std::string mascara_;
    bool alterando_ = false;
};

} // namespace zv::app
