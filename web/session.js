// The page around the program (src/web_page.cpp): it passes the lines the
// person enters to the program's reads and shows what the program writes, as
// a terminal in line mode does, and starts a new session when one has
// ended. What is asked and answered is all the program's own. The keys,
// clicks and pastes that enter lines are input.js's.
'use strict';

Module.page = (() => {
  const view = Module.transcript_view;
  const speech = Module.speech;
  const field = document.getElementById('field');
  const end_button = document.getElementById('end');
  const again_button = document.getElementById('again');
  const status = document.getElementById('status');
  const session_ended = document.getElementById('again-help').textContent;
  const encoder = new TextEncoder();

  // A long paste takes many reads. The program works on it in slices of
  // about slice_ms, and between them the page draws and takes keys; a
  // read gives the program at most read_size bytes, so that no single read
  // makes a slice long.
  const slice_ms = 8;
  const read_size = 1024;
  let slice_start = 0;
  const turn = new MessageChannel();
  let next_turn = null;

  // What has been entered and not read yet.
  let input = [];
  let decoder = new TextDecoder();
  // The program's read waiting for input.
  let wake_reader = null;

  // The end of the session, which this file alone keeps, and tells the view
  // and the speech of: from the end of the input, or the farewell, no line
  // goes to the program, and the next session is asked for by Enter or
  // Start again. It may be asked for before the program has said goodbye:
  // then it starts as soon as the program waits for it.
  let ended = false;
  let start_again = null;
  let again_asked = false;
  // The lines the next session takes first, entered after the end.
  let first_lines = [];
  let cancel_farewell = () => {};

  // Shows a message of the page's own in the status, and says it.
  function tell(text) {
    status.textContent = text;
    speech.tell(text);
  }

  function wake() {
    if (wake_reader === null) return;
    const resolve = wake_reader;
    wake_reader = null;
    resolve();
  }

  // Echoes text, as a terminal does as it is typed, and queues it for the
  // program.
  function enter(text) {
    if (text === '') return;
    view.show(text);
    input.push(encoder.encode(text));
    view.set_busy(true);
    wake();
  }

  // No line goes to the program any more: End session goes, and the keys
  // it had go back to the field, and Start again is there. Once the program
  // has said goodbye, it waits for the next session.
  function close_session() {
    if (ended) return;
    ended = true;
    if (document.activeElement === end_button) field.focus({ preventScroll: true });
    end_button.hidden = true;
    again_button.hidden = false;
    view.set_ended(true);
  }

  // The lines entered after the end, given at the next session's first
  // read, once the program has asked its first question.
  function take_first_lines() {
    for (const line of first_lines) enter(`${line}\n`);
    first_lines = [];
  }

  // The end of the input, which the program reads once it has read all
  // that was entered before.
  function end_input() {
    close_session();
    view.set_busy(true);
    wake();
  }

  // A message, unlike a timeout, is not held back by the browser.
  function new_turn() {
    return new Promise((resolve) => {
      next_turn = resolve;
      turn.port2.postMessage(0);
    });
  }

  // The program's read: waits for input, and gives it at most size bytes of
  // it at data, or none once the input has ended.
  async function read(data, size) {
    if (!ended) take_first_lines();
    if (input.length === 0 && !ended) {
      view.draw();
      speech.announce();
      view.set_busy(false);
      await new Promise((resolve) => { wake_reader = resolve; });
      // What woke the program, a key or a paste, has had its task: the
      // program starts on its input in one of its own.
      await new_turn();
      slice_start = performance.now();
    } else if (performance.now() - slice_start >= slice_ms) {
      view.draw();
      await new_turn();
      slice_start = performance.now();
    }
    const most = Math.min(size, read_size);
    let count = 0;
    while (count < most && input.length > 0) {
      const bytes = input[0];
      const n = Math.min(most - count, bytes.length);
      HEAPU8.set(bytes.subarray(0, n), data + count);
      count += n;
      if (n === bytes.length) input.shift();
      else input[0] = bytes.subarray(n);
    }
    return count;
  }

  // The program's write of size bytes at data.
  function write(data, size) {
    const text = decoder.decode(HEAPU8.subarray(data, data + size), { stream: true });
    view.show(text);
    speech.note(text);
  }

  function new_session() {
    cancel_farewell();
    view.reset();
    speech.reset();
    status.replaceChildren();
    decoder = new TextDecoder();
    input = [];
    ended = false;
    again_asked = false;
    view.set_ended(false);
    end_button.hidden = false;
    // Start again, pressed, goes: its keys go back to the field.
    field.focus();
    again_button.hidden = true;
    view.set_busy(true);
    view.fit_field();
    const resolve = start_again;
    start_again = null;
    resolve();
  }

  // Called when the dialogue has ended: waits until the next session is
  // asked for. The field stays, with the focus where it was: keys typed go
  // on into it, for the next session, and none becomes a command of the
  // browser's or a screen reader's. Once the farewell has had time to be
  // said, the page says that the session has ended and how to start again.
  function wait_for_new_session() {
    close_session();
    view.draw();
    cancel_farewell = speech.say_farewell(() => tell(session_ended));
    view.set_busy(false);
    return new Promise((resolve) => {
      start_again = resolve;
      if (again_asked) new_session();
    });
  }

  // The next session, asked for with a line it is to take first, unless
  // that is empty.
  function ask_again(line) {
    again_asked = true;
    if (line !== '') first_lines.push(line);
    if (start_again !== null) new_session();
  }

  // A line entered by Enter: the program's while the session runs, and
  // once it has ended the first of the next session, which it starts.
  function enter_line(line) {
    if (ended) ask_again(line);
    else enter(`${line}\n`);
  }

  // Ctrl-D, as at a terminal: hands over the line typed so far without a
  // line feed, and on an empty line ends the input. After the end it is
  // told that the session has ended. Returns whether the line was taken.
  function hand_over(line) {
    if (ended) {
      tell(session_ended);
      return false;
    }
    if (line === '') end_input();
    else enter(line);
    return true;
  }

  // End session: hands over the line typed so far and ends the input, as
  // two Ctrl-Ds do. Returns whether the line was taken.
  function end_session(line) {
    if (ended) return false;
    enter(line);
    end_input();
    return true;
  }

  // Lines pasted: the program's while the session runs. The field cannot
  // keep whole lines for the next session, as typed keys are kept: after
  // the end they are refused in words, rather than left to be found gone.
  // Returns whether they were taken.
  function enter_lines(lines) {
    if (ended) {
      tell('The session has ended: the pasted lines were not entered.');
      return false;
    }
    enter(`${lines.join('\n')}\n`);
    return true;
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(view.full_text());
      tell('Transcript copied.');
    } catch {
      // Without clipboard access, the text is selected for the person to
      // copy.
      getSelection().selectAllChildren(document.getElementById('transcript'));
      tell('Transcript selected: copy it with Ctrl-C.');
    }
  }

  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([view.full_text()], { type: 'text/plain' }));
    link.download = 'temperature-calculator-session.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href));
  }

  turn.port1.onmessage = () => next_turn();

  // Back in the field from elsewhere, the person hears it and its help, and
  // then the question it waits on.
  field.addEventListener('focus', () => {
    if (wake_reader !== null && !ended) speech.repeat_question();
  });

  again_button.addEventListener('click', () => ask_again(''));
  document.getElementById('copy').addEventListener('click', copy);
  document.getElementById('save').addEventListener('click', save);
  field.focus();
  Module.onAbort = (what) => {
    tell(`The program stopped: ${what}`);
  };

  return { read, write, wait_for_new_session, enter_line, hand_over, end_session, enter_lines };
})();
