// The page around the program (src/web_page.cpp): it passes the lines the
// person enters to the program's reads and shows what the program writes, as
// a terminal in line mode does. What is asked and answered is all the
// program's own.
'use strict';

Module.page = (() => {
  const element = (id) => document.getElementById(id);
  const prompt = element('prompt');
  const entry = element('entry');
  const field = element('field');
  const end_button = element('end');
  const again_button = element('again');
  const status = element('status');
  const log = element('transcript');
  const announcements = element('announcements');
  const help = element('field-help');
  const help_during_dialogue = help.textContent;
  const encoder = new TextEncoder();

  // The session's transcript: its pieces, in order, and the text after its
  // last line feed, which is the line the field stands on.
  let pieces = [];
  let open_line = '';
  let decoder = new TextDecoder();

  // What has been entered and not read yet, and whether the input has ended.
  let input = [];
  let input_ended = false;
  let wake_reader = null;
  let start_again = null;
  let scroll_pending = false;

  function show(text) {
    if (text === '') return;
    pieces.push(text);
    const end = text.lastIndexOf('\n');
    if (end < 0) {
      open_line += text;
    } else {
      // Finished lines go in blocks of their own, which the browser lays out
      // only once, and not at all while out of view.
      const lines = document.createElement('span');
      lines.className = 'lines';
      lines.textContent = open_line + text.slice(0, end + 1);
      log.insertBefore(lines, prompt);
      open_line = text.slice(end + 1);
    }
    prompt.textContent = open_line;
    if (scroll_pending) return;
    scroll_pending = true;
    requestAnimationFrame(() => {
      scroll_pending = false;
      const page = document.scrollingElement;
      page.scrollTop = page.scrollHeight;
    });
  }

  // The transcript is busy from the moment the program has input to work on
  // until it waits for more, so that a screen reader tells its answer whole.
  function set_busy(busy) {
    log.setAttribute('aria-busy', String(busy));
  }

  // What a screen reader says. The transcript is not a live region: read
  // from there, the echo of each line came again before the answer, and of
  // two changes that reached it together one could be dropped. Instead, all
  // the program wrote since it last waited for input is said once, as one
  // new element of a live region of its own, when it waits again or when the
  // dialogue ends.
  let unannounced = '';

  // A screen reader takes a page in once it has loaded, and says nothing
  // that a live region said before: the first prompt is said a moment after,
  // once it has told of the page and the field.
  let taken_in = false;
  addEventListener('load', () => setTimeout(() => {
    taken_in = true;
    announce();
  }, 1500), { once: true });

  function note_for_speech(text) {
    unannounced += text;
  }

  function announce() {
    if (unannounced === '' || !taken_in) return;
    // A screen reader says what is added, and not what goes: the elements
    // already said go as the next one comes.
    while (announcements.childElementCount > 1) announcements.firstElementChild.remove();
    const said = document.createElement('div');
    said.textContent = unannounced;
    announcements.append(said);
    unannounced = '';
  }

  // A screen reader stops speaking when the focus moves, and can drop what
  // it was about to say: the focus leaves the field only once the farewell
  // has had time to be said, at about 12 characters a second.
  function after_farewell_said(then) {
    // Until then the field stays, but takes no more input.
    input_ended = true;
    const time = Math.min(600 + 80 * unannounced.length, 10000);
    announce();
    setTimeout(() => {
      help.textContent = 'The dialogue has ended: Start again begins a new session.';
      then();
    }, time);
  }

  function forget_what_was_said() {
    unannounced = '';
    announcements.replaceChildren();
    help.textContent = help_during_dialogue;
  }

  // Echoes text, as a terminal does as it is typed, and queues it for the
  // program.
  function enter(text) {
    if (text === '' || input_ended) return;
    show(text);
    input.push(encoder.encode(text));
    set_busy(true);
    wake();
  }

  function end_input() {
    input_ended = true;
    set_busy(true);
    wake();
  }

  function wake() {
    if (wake_reader === null) return;
    const resolve = wake_reader;
    wake_reader = null;
    resolve();
  }

  async function read(data, size) {
    if (input.length === 0 && !input_ended) {
      announce();
      set_busy(false);
      await new Promise((resolve) => { wake_reader = resolve; });
    } else {
      // A long paste takes many reads: the page draws and takes keys
      // between them.
      await new Promise((resolve) => setTimeout(resolve));
    }
    let count = 0;
    while (count < size && input.length > 0) {
      const bytes = input[0];
      const n = Math.min(size - count, bytes.length);
      HEAPU8.set(bytes.subarray(0, n), data + count);
      count += n;
      if (n === bytes.length) input.shift();
      else input[0] = bytes.subarray(n);
    }
    return count;
  }

  function write(data, size) {
    const text = decoder.decode(HEAPU8.subarray(data, data + size), { stream: true });
    show(text);
    note_for_speech(text);
  }

  function wait_for_new_session() {
    after_farewell_said(() => {
      entry.hidden = true;
      end_button.hidden = true;
      again_button.hidden = false;
      again_button.focus();
      set_busy(false);
    });
    return new Promise((resolve) => { start_again = resolve; });
  }

  function new_session() {
    log.replaceChildren(prompt);
    forget_what_was_said();
    prompt.textContent = '';
    status.textContent = '';
    pieces = [];
    open_line = '';
    decoder = new TextDecoder();
    input = [];
    input_ended = false;
    field.value = '';
    entry.hidden = false;
    end_button.hidden = false;
    again_button.hidden = true;
    set_busy(true);
    field.focus();
    start_again();
  }

  function transcript() {
    return pieces.join('');
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(transcript());
      status.textContent = 'Transcript copied.';
    } catch {
      // Without clipboard access, the text is selected for the person to
      // copy.
      getSelection().selectAllChildren(element('transcript'));
      status.textContent = 'Transcript selected: copy it with Ctrl-C.';
    }
  }

  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([transcript()], { type: 'text/plain' }));
    link.download = 'temperature-calculator-session.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href));
  }

  entry.addEventListener('submit', (event) => {
    event.preventDefault();
    const line = field.value;
    field.value = '';
    enter(line + '\n');
  });

  // Ctrl-D at a terminal hands over the line typed so far without a line
  // feed, and on an empty line ends the input.
  field.addEventListener('keydown', (event) => {
    if (!event.ctrlKey || event.altKey || event.metaKey || event.key.toLowerCase() !== 'd') return;
    event.preventDefault();
    const line = field.value;
    field.value = '';
    if (line === '') end_input();
    else enter(line);
  });

  // A text field drops the line breaks of a paste; a terminal takes every
  // line, and keeps the last, unfinished one for editing.
  field.addEventListener('paste', (event) => {
    const text = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const after = field.value.slice(field.selectionEnd);
    const lines = (field.value.slice(0, field.selectionStart) + text).split(/\r\n|\r|\n/);
    const last = lines.pop();
    field.value = last + after;
    field.setSelectionRange(last.length, last.length);
    enter(lines.map((line) => line + '\n').join(''));
  });

  end_button.addEventListener('click', () => {
    enter(field.value);
    field.value = '';
    end_input();
  });
  again_button.addEventListener('click', new_session);
  element('copy').addEventListener('click', copy);
  element('save').addEventListener('click', save);
  field.focus();
  Module.onAbort = (what) => {
    status.textContent = 'The program stopped: ' + what;
  };

  return { read, write, wait_for_new_session };
})();
