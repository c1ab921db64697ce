#pragma once

#include "screens/row_list_model.h"

#include <QtQml/qqmlregistration.h>

struct ServiceGroupRecord;

// The school service groups of the account page's sheet: at most six, as rows of title
// (the school, "院校服务组" without one), summary ("服务信息待同步" when empty) and qqGroup.
class ServiceGroupList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of AccountPage")
public:
    static constexpr qsizetype shownGroups = 6;

    explicit ServiceGroupList(QObject *parent = nullptr);
    void show(const QList<ServiceGroupRecord> &groups);
};
