/*
 * Gives the tables tests helpers that run SQL on the main database, binding values by position in
 * the order given. Exec fails the test when a statement does not prepare or run. Scalar and Count
 * never assert: a failing or empty query yields a null value or 0.
 */
#pragma once
// A copy of the template definitions database opened as the main database.
#include "TestDefinitions.h"
#include "core/DefinitionsDb.h"
#include "core/Startup.h"
#include "core/State.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

class TablesFixture : public DefinitionsFixture {
protected:
    static void Exec(const QString& sql, const QVariantList& binds = {})
    {
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : binds)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    static QVariant Scalar(const QString& sql, const QVariantList& binds = {})
    {
        QSqlQuery q(MainDb());
        q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    static int Count(const QString& sql, const QVariantList& binds = {}) { return Scalar(sql, binds).toInt(); }
};
