// The page around the program (src/web_page.cpp): it passes the lines the
// person enters to the program's reads and shows what the program writes, as
// a terminal in line mode does, and starts a new session when the dialogue
// has ended. What is asked and answered is all the program's own.
'use strict';

Module.page = (() => {
  const view = Module.transcript_view;
  const speech = Module.speech;
  const history = Module.history;
  const entry_form = document.getElementById('entry');
  const field = document.getElementById('field');
  const end_button = document.getElementById('end');
  const again_button = document.getElementById('again');
  const status = document.getElementById('status');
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

  // What has been entered and not read yet, and whether the input has ended.
  let input = [];
  let input_ended = false;
  // The program's read waiting for input, and its wait for a new session.
  let wake_reader = null;
  let start_again = null;
  let end_button_timer = null;
  let decoder = new TextDecoder();

  // What keeps its own keys and clicks.
  const controls = 'button, a, input, textarea, select, label';

  // Puts text in the field, the caret at caret.
  function set_field(text, caret = text.length) {
    field.value = text;
    field.setSelectionRange(caret, caret);
    view.fit_field();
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
    if (text === '' || input_ended) return;
    view.show(text);
    input.push(encoder.encode(text));
    view.set_busy(true);
    wake();
  }

  function end_input() {
    input_ended = true;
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
  // it at data.
  async function read(data, size) {
    if (input.length === 0 && !input_ended) {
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

  // Called when the dialogue has ended: waits until Start again is pressed.
  function wait_for_new_session() {
    view.draw();
    // Start again is there at once for whoever sees it; the focus goes to
    // it once the farewell has been said. Until then the field stays, and
    // what is typed in it is kept for the next session, but no line goes to
    // the program. End input, if it has the focus, keeps it until then, and
    // goes a moment after: a control hidden with the focus, or as it moves,
    // has a screen reader follow the move silently.
    if (document.activeElement !== end_button) end_button.hidden = true;
    again_button.hidden = false;
    input_ended = true;
    speech.after_farewell_said(() => {
      again_button.focus();
      entry_form.hidden = true;
      view.set_busy(false);
      if (!end_button.hidden) end_button_timer = setTimeout(() => { end_button.hidden = true; }, 1000);
    });
    return new Promise((resolve) => { start_again = resolve; });
  }

  function new_session() {
    clearTimeout(end_button_timer);
    view.reset();
    speech.reset();
    status.textContent = '';
    decoder = new TextDecoder();
    input = [];
    input_ended = false;
    set_field(field.value);
    entry_form.hidden = false;
    end_button.hidden = false;
    again_button.hidden = true;
    view.set_busy(true);
    field.focus();
    start_again();
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(view.full_text());
      status.textContent = 'Transcript copied.';
    } catch {
      // Without clipboard access, the text is selected for the person to
      // copy.
      getSelection().selectAllChildren(document.getElementById('transcript'));
      status.textContent = 'Transcript selected: copy it with Ctrl-C.';
    }
  }

  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([view.full_text()], { type: 'text/plain' }));
    link.download = 'temperature-calculator-session.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href));
  }

  // Ctrl-D at a terminal hands over the line typed so far without a line
  // feed, and on an empty line ends the input. It works wherever the focus
  // is, as the End input button declares. The key is the one that gives a
  // d, on a layout with Latin letters: on Dvorak, the key where QWERTY has
  // D gives an e, and Ctrl-E is not Ctrl-D. A layout without them, such as
  // Russian or Greek, has it at that key's place. Ctrl with Shift, Alt
  // (AltGr) or Meta stays the browser's.
  function is_end_of_input_key(event) {
    if (!event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return false;
    if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase() === 'd';
    return event.code === 'KeyD';
  }

  turn.port1.onmessage = () => next_turn();

  entry_form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (input_ended) return;
    const line = field.value;
    history.remember(line);
    set_field('');
    enter(`${line}\n`);
  });

  field.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const line = history.recall(event.key === 'ArrowUp' ? -1 : 1, field.value);
    if (line !== null) set_field(line);
  });

  document.addEventListener('keydown', (event) => {
    if (entry_form.hidden) return;
    if (is_end_of_input_key(event)) {
      event.preventDefault();
      if (input_ended) return;
      const line = field.value;
      set_field('');
      if (line === '') end_input();
      else enter(line);
      return;
    }
    // A character typed while nothing that takes keys has the focus goes to
    // the field rather than nowhere.
    const typing = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    const focused = document.activeElement;
    if (typing && !(focused && focused.matches(controls))) field.focus();
  });

  // A click or tap anywhere gives the keys back to the field, but for one
  // that ends a selection, which the person means to copy, and one on a
  // control, which keeps its own.
  document.addEventListener('click', (event) => {
    if (entry_form.hidden || event.target.closest(controls)) return;
    if (!getSelection().isCollapsed && getSelection().toString() !== '') return;
    field.focus({ preventScroll: true });
  });

  // A text field drops the line breaks of a paste; a terminal takes every
  // line, and keeps the last, unfinished one for editing.
  field.addEventListener('paste', (event) => {
    const text = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    // Whole lines cannot wait in the field for the next session, as typed
    // keys do: the person is told, rather than left to find them gone.
    if (input_ended) {
      status.textContent = 'The dialogue has ended: the pasted lines were not entered.';
      return;
    }
    const after = field.value.slice(field.selectionEnd);
    const lines = (field.value.slice(0, field.selectionStart) + text).split(/\r\n|\r|\n/);
    const last = lines.pop();
    set_field(last + after, last.length);
    history.remember_all(lines);
    enter(`${lines.join('\n')}\n`);
  });

  // Back in the field from elsewhere, the person hears it and its help, and
  // then the question it waits on.
  field.addEventListener('focus', () => {
    if (wake_reader !== null) speech.repeat_question();
  });

  end_button.addEventListener('click', () => {
    if (input_ended) return;
    enter(field.value);
    set_field('');
    end_input();
  });
  again_button.addEventListener('click', new_session);
  document.getElementById('copy').addEventListener('click', copy);
  document.getElementById('save').addEventListener('click', save);
  field.focus();
  Module.onAbort = (what) => {
    status.textContent = `The program stopped: ${what}`;
  };

  return { read, write, wait_for_new_session };
})();
