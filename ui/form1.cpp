#include "form1.h"

#include "commands.h"

#include <QApplication>

namespace tarvosel {

struct Form1::Controls {};

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , controls_(new Controls) {
    setWindowTitle(QStringLiteral("Tarvosel"));
    setGeometry(76, 116, 911, 523);
}

Form1::~Form1() { delete controls_; }

QString Form1::boxText(QStringView) const { return {}; }
void Form1::setBoxText(QStringView, const QString&) {}
void Form1::setCaption(QStringView, const QString&) {}
std::optional<Q1Model> Form1::q1Model() const { return Q1Model::Parallel; }

void Form1::Option1Click() {}
void Form1::Option2Click() {}
void Form1::Command1Click() { SizingCommand(*this); }
void Form1::Command2Click() { MatchingCommand(*this); }
void Form1::Command3Click() {}
void Form1::Command4Click() { QApplication::quit(); }

} // namespace tarvosel
