// A call is stamped with the document its window shows when the call reaches
// the shell. That holds only because the engine hands over every call a
// document sent before it says the next document committed; were it not so,
// the last document's late calls would make resources for the next one.

#include <iostream>
#include <regex>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// The page carries the whole test across its own reloads, with its round number and tallies in
// sessionStorage, which outlives a reload. Round 0 only makes resources. Rounds 1 to 25 first try
// to close each id the earlier document could have made, and all but round 25 then make two seeds,
// start a flood and reload in the middle of it. A close that succeeds counts as misattributed: the
// resource was stamped with the new document though this page did not make it. Moving `low` past
// the second id keeps an id from being tried in two rounds.
TEST_F(WindowTest, ResourcesTheLastDocumentMadeUpToItsReloadAreNeverTheNextOnes) {
  start(std::string(kAwaitMarkers) + R"(
    const kRounds = 25;
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const round = Number(sessionStorage.getItem('round') ?? '0');
    sessionStorage.setItem('round', String(round + 1));
    const state = JSON.parse(sessionStorage.getItem('state') ??
        '{"low":1,"seeds":[],"checked":0,"seedsRefused":0,"misattributed":0,"examples":[],"odd":[]}');
    const save = () => sessionStorage.setItem('state', JSON.stringify(state));

    // Each kind of resource by each way a call travels: a plain call goes as
    // a message, one with a header by fetch.
    const viaFetch = { headers: { 'x-round': String(round) } };
    let made = 0;
    const imageByMessage = () => zorva.invoke('plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 });
    const imageByFetch = () => zorva.invoke('plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }, viaFetch);
    const menu = (via) => {
      const options = { id: 'm' + round + '-' + made++ };
      return zorva.invoke('plugin:menu|new', { kind: 'Menu', options }, via).then((m) => m.rid);
    };
    const menuByMessage = () => menu({});
    const menuByFetch = () => menu(viaFetch);

    if (round > 0) {
      // This document's own two ids bound what the last ones made: every id
      // below the later one, but the earlier, is another document's.
      const first = await imageByMessage();
      await sleep(30);
      const second = await menuByFetch();
      const ids = [];
      for (let id = state.low; id < second; ++id) if (id !== first) ids.push(id);
      const answers = await Promise.all(ids.map((rid) => settle(zorva.invoke('plugin:resources|close', { rid }))));
      answers.forEach((answer, i) => {
        const rid = ids[i];
        if (answer.error === 'resource id ' + rid + ' is not open in this page') {
          if (state.seeds.includes(rid)) ++state.seedsRefused;
        } else if ('ok' in answer) {
          if (state.misattributed++ < 5) state.examples.push(rid);
        } else if (state.odd.length < 5) {
          state.odd.push({ rid, answer });
        }
      });
      state.checked += ids.length;
      // The refusals above mean something only if this page may close its own.
      for (const rid of [first, second]) {
        const own = await settle(zorva.invoke('plugin:resources|close', { rid }));
        if (!('ok' in own) && state.odd.length < 5) state.odd.push({ own: rid, answer: own });
      }
      state.low = second + 1;
      save();
    }
    if (round === kRounds) {
      const { seedsRefused, misattributed, examples, odd, checked } = state;
      return report({ rounds: round, seedsRefused, misattributed, examples, odd, checked });
    }

    // Left open on purpose: at least these two are the next document's to be
    // refused, whatever the flood below manages before the reload.
    state.seeds = [await imageByMessage(), await menuByFetch()];
    save();
    const flood = (n) => {
      for (let i = 0; i < n; ++i)
        for (const make of [imageByMessage, menuByFetch, menuByMessage, imageByFetch]) make().catch(() => {});
    };
    // Keeps firing while the reload is under way, until this document goes.
    const tick = () => {
      flood(3);
      setTimeout(tick, 0);
    };
    tick();
    await sleep(10 + (round % 6) * 5);
    flood(10);
    location.reload();
  )");
  // The page reports once, in round 25, so this single wait has to span all the reloads and the
  // closes between them.
  const auto reported = server->next_report(std::chrono::seconds(180));
  // A timeout ends the test here, before the lines below dereference the result.
  ASSERT_TRUE(reported) << "the page reported nothing";
  // How many ids were tried depends on how far each flood got: it is only
  // bounded below, by the seeds.
  std::smatch checked;
  // The pattern is tied to the end of the text, so `checked` must stay the last key the page
  // reports. The match points into `*reported`, which therefore has to outlive it.
  ASSERT_TRUE(std::regex_search(*reported, checked, std::regex(R"(,"checked":(\d+)\}$)"))) << *reported;
  // Rounds 0 to 24 each leave two seeds, and 25 times 2 is 50.
  EXPECT_GE(std::stoll(checked[1]), 50) << *reported;
  // With the count cut off, the rest is the same on every good run and can be compared whole: a
  // report ending `"odd":[],"checked":640}` leaves a prefix ending `"odd":[]`, and the brace
  // closes it again. An empty `odd` also shows that each page could close its own two ids.
  EXPECT_EQ(checked.prefix().str() + "}", R"({"rounds":25,"seedsRefused":50,"misattributed":0,"examples":[],"odd":[]})")
      << *reported;
  std::cout << "ids of the last documents tried: " << checked[1] << "\n";
}

}  // namespace
}  // namespace zorva::test
