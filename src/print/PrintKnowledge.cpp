/*
 * Keeps what the print system last said about the server named now, in file-scope state. Learn
 * folds in one answer, LearnPrinters takes a whole listing of printers and papers, and Known hands
 * the state out. Known forgets it all once Server() names another server, so both learners call it
 * before writing. Both drop answers that are about any other server or were never asked.
 */
#include "PrintKnowledge.h"
#include "PrintSession.h"

#include <iterator>

namespace printsystem::detail {
namespace {

QString knownServer;
Knowledge knowledge;

}  // namespace

void Learn(const Answer& a, bool counted)
{
    if (a.server.isEmpty() || a.server != Server() || a.reach == Reach::NotAsked)
        return;
    Known();
    knowledge.reach = a.reach;
    knowledge.error = a.error;
    if (a.reach != Reach::Answers)
        return;  // the printers last seen stay known
    if (a.defaultAsked)
        knowledge.defaultQueue = a.defaultQueue;
    // A job's answer (counted false) never learns that no printer exists, so it may set anyQueue
    // but never clear it.
    if (counted || a.anyQueue)
        knowledge.anyQueue = a.anyQueue;
    if (a.queue.isEmpty())
        return;
    if (a.queueExists)
        knowledge.papers[a.queue] = a.paper;
    else
        knowledge.papers.erase(a.queue);
}

void LearnPrinters(const Printers& p)
{
    if (p.about.server != Server() || p.about.reach == Reach::NotAsked)
        return;
    Known();
    knowledge.reach = p.about.reach;
    knowledge.error = p.about.error;
    if (p.about.reach != Reach::Answers)
        return;
    // The whole list: a queue it no longer names is gone, and so is each
    // instance of it.
    knowledge.queues = p.queues;
    knowledge.queuesKnown = true;
    // An empty listing means no printer is installed.
    knowledge.anyQueue = !p.queues.empty();
    for (auto it = knowledge.papers.begin(); it != knowledge.papers.end();)
        it = p.papers.count(QueueOf(it->first)) ? std::next(it) : knowledge.papers.erase(it);
    for (const auto& [queue, paper] : p.papers)
        knowledge.papers[queue] = paper;
}

}  // namespace printsystem::detail

namespace printsystem {
using namespace detail;

QString Server()
{
    return CurrentPlace().name();
}

const Knowledge& Known()
{
    const QString server = Server();
    if (server != knownServer) {
        knownServer = server;
        knowledge = Knowledge{};
    }
    return knowledge;
}

}  // namespace printsystem
